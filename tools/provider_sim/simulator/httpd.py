"""HTTP/1.1 on socketserver: persistent connections, exact request bytes, chosen framing.

The requests are read straight off the socket rather than through http.server, so that the
bytes of every request are kept exactly as the client sent them and the answer can be framed,
delayed or cut off as a switch asks.
"""

import email.utils
import http
import socket
import socketserver
import threading
import time
from dataclasses import dataclass, field
from urllib.parse import parse_qsl, urlsplit

MAX_HEAD_BYTES = 64 * 1024
MAX_BODY_BYTES = 96 * 1024 * 1024


class HttpError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


@dataclass
class Request:
    method: str
    target: str
    version: str
    headers: list  # [(name, value)] in the order sent
    body: bytes
    raw: bytes  # every byte of the request as read: request line, headers, body
    connection: int  # number of the connection it came on, from 1
    keep_alive: bool = True
    path: str = ""
    query: str = ""

    def header(self, name, default=None):
        name = name.lower()
        for key, value in self.headers:
            if key.lower() == name:
                return value
        return default

    def params(self):
        return parse_qsl(self.query, keep_blank_values=True)

    def param(self, name, default=None):
        for key, value in self.params():
            if key == name:
                return value
        return default


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: list = field(default_factory=list)
    # "send" answers; "drop" closes the connection without answering; "cut" closes it in
    # the middle of the body.
    action: str = "send"
    framing: str = ""  # overrides the framing switch when set
    close: bool = False  # close the connection after this answer
    body_delay_ms: int = 0


def _reason(status):
    try:
        return http.HTTPStatus(status).phrase
    except ValueError:
        return "Status"


class _Reader:
    """Reads requests from one connection, keeping their bytes."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = bytearray()

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError
        self.buffer += data

    def _take(self, count):
        data = bytes(self.buffer[:count])
        del self.buffer[:count]
        return data

    def _head(self):
        start = 0
        while True:
            end = self.buffer.find(b"\r\n\r\n", start)
            if end >= 0:
                return self._take(end + 4)
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise HttpError(431, "Request header fields too large")
            start = max(0, len(self.buffer) - 3)
            self._fill()

    def _exact(self, count):
        while len(self.buffer) < count:
            self._fill()
        return self._take(count)

    def _line(self):
        while True:
            end = self.buffer.find(b"\r\n")
            if end >= 0:
                return self._take(end + 2)
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise HttpError(400, "Chunk line too long")
            self._fill()

    def _chunked(self):
        raw, body = bytearray(), bytearray()
        while True:
            line = self._line()
            raw += line
            size_text = line.split(b";", 1)[0].strip()
            try:
                size = int(size_text, 16)
            except ValueError:
                raise HttpError(400, "Bad chunk size")
            if size == 0:
                while True:  # trailer fields up to the empty line
                    line = self._line()
                    raw += line
                    if line == b"\r\n":
                        return bytes(body), bytes(raw)
            if len(body) + size > MAX_BODY_BYTES:
                raise HttpError(413, "Request entity too large")
            chunk = self._exact(size + 2)
            if not chunk.endswith(b"\r\n"):
                raise HttpError(400, "Chunk not followed by CRLF")
            raw += chunk
            body += chunk[:-2]

    def next(self, connection):
        """The next request, or None when the client closed the connection between requests."""
        if not self.buffer:
            try:
                self._fill()
            except EOFError:
                return None
        head = self._head()
        lines = head[:-4].split(b"\r\n")
        try:
            method, target, version = lines[0].decode("latin-1").split(" ")
        except ValueError:
            raise HttpError(400, "Bad request line")
        if not version.startswith("HTTP/1."):
            raise HttpError(505, "HTTP version not supported")
        headers = []
        for line in lines[1:]:
            name, sep, value = line.decode("latin-1").partition(":")
            if not sep or not name or name != name.strip():
                raise HttpError(400, "Bad header line")
            headers.append((name, value.strip()))
        request = Request(method, target, version, headers, b"", b"", connection)
        encoding = (request.header("Transfer-Encoding") or "").lower()
        length = request.header("Content-Length")
        if encoding == "chunked":
            request.body, raw_body = self._chunked()
        elif length is not None:
            if not length.isdigit():
                raise HttpError(400, "Bad Content-Length")
            if int(length) > MAX_BODY_BYTES:
                raise HttpError(413, "Request entity too large")
            request.body = raw_body = self._exact(int(length))
        elif method == "POST":
            raise HttpError(411, "Length required")
        else:
            raw_body = b""
        request.raw = head + raw_body
        tokens = [t.strip().lower() for t in (request.header("Connection") or "").split(",")]
        request.keep_alive = "close" not in tokens and (version == "HTTP/1.1" or "keep-alive" in tokens)
        parts = urlsplit(target)
        request.path, request.query = parts.path, parts.query
        return request


def _chunked_body(body, size, trailer):
    out = bytearray()
    for start in range(0, len(body), size):
        piece = body[start:start + size]
        out += b"%X\r\n" % len(piece) + piece + b"\r\n"
    out += b"0\r\n"
    if trailer:
        out += b"X-Trailer: done\r\n"
    out += b"\r\n"
    return bytes(out)


def deliver(sock, request, response, settings):
    """Writes the answer; returns whether the connection stays open for another request."""
    if response.action == "drop":
        return False
    framing = response.framing or settings["framing"]
    keep = request.keep_alive and settings["connection"] != "close" and framing != "close" and not response.close
    lines = [
        f"HTTP/1.1 {response.status} {_reason(response.status)}",
        f"Date: {email.utils.formatdate(usegmt=True)}",
        "Server: Microsoft-IIS/6.0",
        "X-Powered-By: ASP.NET",
    ]
    lines += [f"{name}: {value}" for name, value in response.headers]
    if response.content_type:
        lines.append(f"Content-Type: {response.content_type}")
    body = response.body if request.method != "HEAD" else b""
    if framing == "chunked":
        lines.append("Transfer-Encoding: chunked")
        payload = _chunked_body(body, settings["chunk_size"], settings["trailer"])
    elif framing == "length":
        lines.append(f"Content-Length: {len(response.body)}")
        payload = body
    else:
        payload = body
    if not keep:
        lines.append("Connection: close")
    elif settings["connection"] == "keep-alive":
        lines.append("Connection: keep-alive")
    head = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
    if response.action == "cut":
        sock.sendall(head + payload[:len(payload) // 2])
        return False
    if response.body_delay_ms and payload:
        half = len(payload) // 2
        sock.sendall(head + payload[:half])
        time.sleep(response.body_delay_ms / 1000)
        sock.sendall(payload[half:])
    else:
        sock.sendall(head + payload)
    return keep and not settings["drop_after_response"]


def _simple_answer(sock, status, message):
    body = f"<html><body><h1>{status} {_reason(status)}</h1><p>{message}</p></body></html>".encode("utf-8")
    head = (f"HTTP/1.1 {status} {_reason(status)}\r\nContent-Type: text/html; charset=utf-8\r\n"
            f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode("latin-1")
    try:
        sock.sendall(head + body)
    except OSError:
        pass


class _Handler(socketserver.BaseRequestHandler):
    def handle(self):
        server, sock = self.server, self.request
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        connection = server.app.new_connection()
        reader = _Reader(sock)
        while not server.stopping:
            sock.settimeout(server.app.settings["keepalive_timeout_ms"] / 1000 or None)
            try:
                request = reader.next(connection)
            except HttpError as error:
                _simple_answer(sock, error.status, str(error))
                return
            except (EOFError, OSError):
                return
            if request is None:
                return
            # The switches as they are once the request has arrived, not as they were while
            # the connection sat idle.
            settings = server.app.settings.snapshot()
            try:
                response = server.app.handle(request, settings)
                if not deliver(sock, request, response, settings):
                    return
            except OSError:
                return


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False
    request_queue_size = 64

    def __init__(self, address, app):
        self.app = app
        self.stopping = False
        self._open = set()
        self._open_lock = threading.Lock()
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, _Handler)

    def process_request_thread(self, request, client_address):
        with self._open_lock:
            self._open.add(request)
        try:
            super().process_request_thread(request, client_address)
        finally:
            with self._open_lock:
                self._open.discard(request)

    def stop(self):
        """Stops accepting, ends every open connection and closes the listening socket."""
        self.stopping = True
        self.shutdown()
        with self._open_lock:
            for sock in list(self._open):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        self.server_close()

"""Starts the simulator as its own process and talks to it over loopback sockets.

The HTTP reading here is deliberately small and separate from the simulator's own code.
"""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "provider_sim.py")
TNS = "http://tempuri.org/"
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
DEADLINE_S = 20

ENVELOPE_OPEN = (
    '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
    'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/"><soap:Body>'
)


def envelope(operation, inner=""):
    """The request body exactly as the suite's client writes it."""
    return f'{ENVELOPE_OPEN}<{operation} xmlns="{TNS}">{inner}</{operation}></soap:Body></soap:Envelope>'.encode()


def soap_request(host_port, path, operation, body):
    head = (
        f"POST {path} HTTP/1.1\r\nHost: {host_port}\r\nContent-Length: {len(body)}\r\n"
        "Content-Type: text/xml; charset=utf-8\r\n"
        f'SOAPAction: "http://tempuri.org/{operation}"\r\nAccept: text/xml\r\n'
        "User-Agent: Microsoft-ATL-Native/7.00\r\n\r\n"
    )
    return head.encode() + body


class Reply:
    def __init__(self, status, headers, body, complete=True):
        self.status = status
        self.headers = headers
        self.body = body
        self.complete = complete

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def xml(self):
        return ET.fromstring(self.body)

    def result(self, operation):
        """The result element of a SOAP answer, checked to sit where the contract puts it."""
        root = self.xml()
        assert root.tag == f"{{{SOAP_ENV}}}Envelope", root.tag
        body = root.find(f"{{{SOAP_ENV}}}Body")
        response = body.find(f"{{{TNS}}}{operation}Response")
        assert response is not None, self.body
        assert len(body) == 1 and len(response) == 1, self.body
        return response.find(f"{{{TNS}}}{operation}Result")

    def tag_result(self, operation):
        """(bResult, strMsg) of a tagResult answer; strMsg None when left out."""
        result = self.result(operation)
        names = [child.tag for child in result]
        assert names in ([f"{{{TNS}}}bResult", f"{{{TNS}}}strMsg"], [f"{{{TNS}}}bResult"]), names
        flag = result.find(f"{{{TNS}}}bResult").text
        assert flag in ("true", "false"), flag
        msg = result.find(f"{{{TNS}}}strMsg")
        return flag == "true", None if msg is None else (msg.text or "")


class Connection:
    """One client connection that reads answers framed by length, chunks or close."""

    def __init__(self, port, timeout=DEADLINE_S):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data)

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError
        self.buffer += data

    def _until(self, marker):
        while marker not in self.buffer:
            self._fill()
        index = self.buffer.index(marker) + len(marker)
        data, self.buffer = self.buffer[:index], self.buffer[index:]
        return data

    def _exact(self, count):
        while len(self.buffer) < count:
            self._fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def at_eof(self):
        """True when the server has closed the connection (and sent nothing more)."""
        try:
            self._fill()
        except EOFError:
            return not self.buffer
        except ConnectionResetError:
            return True
        return False

    def read_reply(self):
        head = self._until(b"\r\n\r\n").decode("latin-1")
        lines = head.split("\r\n")
        status = int(lines[0].split(" ")[1])
        headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if line]
        reply = Reply(status, headers, b"")
        try:
            if (reply.header("Transfer-Encoding") or "").lower() == "chunked":
                body = b""
                while True:
                    size = int(self._until(b"\r\n").split(b";")[0], 16)
                    if size == 0:
                        while self._until(b"\r\n") != b"\r\n":
                            pass
                        break
                    body += self._exact(size + 2)[:-2]
                reply.body = body
            elif reply.header("Content-Length") is not None:
                reply.body = self._exact(int(reply.header("Content-Length")))
            else:
                while True:
                    self._fill()
        except EOFError:
            reply.body = reply.body or self.buffer
            self.buffer = b""
            reply.complete = reply.header("Content-Length") is None and \
                reply.header("Transfer-Encoding") is None
        return reply

    def exchange(self, data):
        self.send(data)
        return self.read_reply()


class Simulator:
    """The simulator process; its printed lines go to a file so it never blocks on a pipe."""

    def __init__(self, *args):
        self.folder = tempfile.TemporaryDirectory(prefix="provider-sim-test-")
        self.log_path = os.path.join(self.folder.name, "sim.log")
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [sys.executable, "-B", SCRIPT, "--port", "0", *args],
            stdout=self._log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.endpoint = self._wait_for_line("MMSService at ").split(" at ", 1)[1]
        self.base = self.endpoint.split("/Brisvane", 1)[0]
        self.port = int(self.base.rsplit(":", 1)[1])
        self.host_port = f"127.0.0.1:{self.port}"
        self.path = self.endpoint[len(self.base):]

    def log(self):
        with open(self.log_path, encoding="utf-8") as handle:
            return handle.read()

    def _wait_for_line(self, prefix):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            for line in self.log().splitlines():
                if line.startswith(prefix):
                    return line
            if self.process.poll() is not None:
                raise RuntimeError(f"simulator ended: {self.log()}")
            time.sleep(0.02)
        raise RuntimeError("simulator printed no address")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        self.folder.cleanup()
        return self.process.returncode

    def connect(self):
        return Connection(self.port)

    def call(self, operation, inner="", conn=None, body=None):
        data = soap_request(self.host_port, self.path, operation, body or envelope(operation, inner))
        if conn is not None:
            return conn.exchange(data)
        own = self.connect()
        try:
            return own.exchange(data)
        finally:
            own.close()

    def get(self, target, conn=None):
        data = f"GET {target} HTTP/1.1\r\nHost: {self.host_port}\r\n\r\n".encode()
        own = conn or self.connect()
        try:
            return own.exchange(data)
        finally:
            if conn is None:
                own.close()

    def post(self, target, body, content_type="application/json"):
        data = (f"POST {target} HTTP/1.1\r\nHost: {self.host_port}\r\nContent-Type: {content_type}\r\n"
                f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body
        own = self.connect()
        try:
            return own.exchange(data)
        finally:
            own.close()

    def control(self, **switches):
        reply = self.post("/_sim/control", json.dumps(switches).encode())
        assert reply.status == 200, reply.body
        return json.loads(reply.body)

    def status(self):
        return json.loads(self.get("/_sim/status").body)

    def reset(self):
        assert self.post("/_sim/reset", b"").status == 200

    def sms_code(self, mobile, source="service"):
        reply = self.get(f"/_sim/sms?mobile={mobile}&from={source}")
        return reply.body.decode() if reply.status == 200 else None


class SimulatorTest(unittest.TestCase):
    """One simulator for the whole class, reset before each test."""

    args = ()

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator(*cls.args)

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def setUp(self):
        self.sim.reset()

#!/usr/bin/env python3
"""mmsservice-call against an MMSService that shares no code with the suite.

The service here is PHP's own SoapServer in WSDL mode behind PHP's built-in web server
(router.php, mms_service.php, MMSService.wsdl in this folder). For every operation the send
component, the send windows, the uploader and the picture composer call, the staged
mmsservice-call must print what that service answered, and the service must receive exactly
the request the wire rules describe: request line, headers (names, order, values) and the body
byte for byte. The expected bodies are written here from those rules, apart from the client's
envelope writer, and the same call is also replayed against the provider simulator, whose raw
record must hold the same bytes.

Exit status 77 (skipped) when php is not installed; scripts/bootstrap installs it.
"""

import base64
import fcntl
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("ZELVORA_SOURCE_DIR") or os.path.abspath(os.path.join(HERE, "..", "..", ".."))
STAGE_DIR = os.environ.get("ZELVORA_STAGE_DIR") or os.path.join(SOURCE_DIR, "build", "stage")
CALL = os.path.join(STAGE_DIR, "mmsservice-call")
SIMULATOR = os.path.join(SOURCE_DIR, "tools", "provider_sim", "provider_sim.py")
PATH = "/Brisvane/MMSService.asmx"
DEADLINE_S = 20
SKIPPED = 77

SENDER = "13800138000"
RECEIVER = "13900139000"
# Answers of the PHP service (mms_service.php).
GRAPH_MODE = "3"
AUDIO_MODE = "4"
FAULT_NUMBER = "19999999999"

# The request body, written from the wire rules.
ENVELOPE_OPEN = (
    '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
    'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">'
)
ORDER = ("strSender", "iCooperationID", "strReciever", "strPassword", "strSerial", "strSerialNO")
PIECE = ("szContent", "smStyle", "strSender", "strPassword", "beginPos", "ID")
# The parameters of each operation in wire order: a plain name, or a struct with its fields.
SHAPES = {
    "GetGraphSendMode": (),
    "GetAudioSendMode": (),
    "GetMobileStyle": (),
    "GetSeqNO": (),
    "GetHostName": ("mobile",),
    "SendConfirmCode": ("mobile",),
    "CheckUser2": ("mobil", "password"),
    "AdvanceUpLoadFile": (("file", PIECE),),
    "SendColorPic": (("arg", ORDER),),
    "SendColorPicSSO": (("arg", ORDER),),
    "SendColorPicMMS": (("arg", ORDER),),
    "SendColorPicHX": (("arg", ORDER),),
}
NUMBERS = {"iCooperationID", "beginPos"}


def escape(text):
    """Markup characters as entities, everything outside printable ASCII as a character
    reference of four upper-case hex digits, six for a character beyond the 16-bit plane."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "&<>":
            out.append({"&": "&amp;", "<": "&lt;", ">": "&gt;"}[ch])
        elif code > 0xFFFF:
            out.append(f"&#x{code:06X};")
        elif code < 0x20 or code > 0x7E:
            out.append(f"&#x{code:04X};")
        else:
            out.append(ch)
    return "".join(out)


def value_text(name, value):
    if name in NUMBERS:
        return str(value or 0)
    if name == "smStyle":
        return value or "JPEG"
    if name == "szContent":
        return base64.b64encode(value or b"").decode("ascii")
    return escape(value)


def element(name, value):
    if name not in NUMBERS | {"smStyle", "szContent"} and value is None:
        return f'<{name} xsi:nil="1"/>'
    return f"<{name}>{value_text(name, value)}</{name}>"


def expected_body(operation, args):
    inner = []
    for shape in SHAPES[operation]:
        if isinstance(shape, str):
            inner.append(element(shape, args.get(shape)))
        else:
            name, fields = shape
            inner.append(f"<{name}>" + "".join(element(f, args.get(f)) for f in fields) + f"</{name}>")
    return (f'{ENVELOPE_OPEN}<soap:Body><{operation} xmlns="http://tempuri.org/">{"".join(inner)}'
            f"</{operation}></soap:Body></soap:Envelope>").encode("ascii")


def expected_headers(host_port, operation, body):
    return [
        ["Host", host_port],
        ["Content-Length", str(len(body))],
        ["Content-Type", "text/xml; charset=utf-8"],
        ["SOAPAction", f'"http://tempuri.org/{operation}"'],
        ["Accept", "text/xml"],
        ["User-Agent", "Microsoft-ATL-Native/7.00"],
    ]


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http_get(url):
    with urllib.request.urlopen(url, timeout=5) as reply:
        return reply.read()


class PhpService:
    """php -S on a free port with router.php; state and request records in `folder`."""

    def __init__(self, folder):
        self.folder = folder
        self.log_path = os.path.join(folder, "php.log")
        self.process = None
        self.port = None
        self.seen = 0

    def start(self, port=None):
        # One worker (no PHP_CLI_SERVER_WORKERS): requests are served one after the other.
        env = {name: value for name, value in os.environ.items() if name != "PHP_CLI_SERVER_WORKERS"}
        env["MMS_STATE_DIR"] = self.folder
        # A picked port is free when picked but may be taken before php binds it: try another.
        for _ in range(1 if port else 5):
            self.port = port or free_port()
            with open(self.log_path, "ab") as log:
                self.process = subprocess.Popen(
                    ["php", "-d", "display_errors=stderr", "-d", "error_reporting=-1",
                     "-S", f"127.0.0.1:{self.port}", "-t", self.folder, os.path.join(HERE, "router.php")],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env)
            if self._wait_until_up():
                return
            self.stop()
        raise RuntimeError("php -S did not start:\n" + self.log())

    def _wait_until_up(self):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                if http_get(f"http://127.0.0.1:{self.port}/") == b"MMSService\n":
                    return True
            except OSError:
                time.sleep(0.02)
        return False

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def log(self):
        with open(self.log_path, errors="replace") as handle:
            return handle.read()[-4000:]

    def new_requests(self):
        """The requests recorded since the last look."""
        path = os.path.join(self.folder, "requests.jsonl")
        lines = []
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                lines = handle.read().splitlines()
        fresh = [json.loads(line) for line in lines[self.seen:]]
        self.seen = len(lines)
        return fresh

    def state(self):
        with open(os.path.join(self.folder, "state.json"), encoding="utf-8") as handle:
            return json.load(handle)


class Simulator:
    """The suite's provider simulator, only for its raw record of each request."""

    def __init__(self):
        self.process = subprocess.Popen(
            [sys.executable, "-B", SIMULATOR, "--watch-stdin"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().strip()
        if " at " not in first:
            self.stop()
            raise RuntimeError(f"the simulator did not start: {first!r}")
        self.url = first.split(" at ", 1)[1]
        self.base = self.url[: -len(PATH)]
        self.host_port = self.base[len("http://"):]

    def last_request(self, operation):
        return http_get(f"{self.base}/_sim/request?n=-1&op={operation}")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def printed_fields(text):
    fields = {}
    for line in text.splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    return fields


class IndependentServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="independent-")
        cls.php = PhpService(os.path.join(cls.temp, "php"))
        os.mkdir(cls.php.folder)
        cls.php.start()
        cls.sim = Simulator()
        cls.home = os.path.join(cls.temp, "home")
        os.mkdir(cls.home)

    @classmethod
    def tearDownClass(cls):
        cls.php.stop()
        cls.sim.stop()
        shutil.rmtree(cls.temp, ignore_errors=True)

    def run_call(self, endpoint, operation, args):
        argv = [CALL, "--endpoint", endpoint, operation]
        for name, value in args.items():
            if value is None:
                continue  # an omitted string goes out as nil
            if isinstance(value, bytes):
                handle, path = tempfile.mkstemp(dir=self.temp)
                with os.fdopen(handle, "wb") as piece:
                    piece.write(value)
                value = "@" + path
            argv += ["--" + name, str(value)]
        env = {**os.environ, "HOME": self.home, "ZELVORA_REGISTRY": os.path.join(self.home, "registry")}
        return subprocess.run(argv, capture_output=True, text=True, timeout=DEADLINE_S, env=env)

    def call(self, operation, expect_rc=0, path=PATH, **args):
        """Runs mmsservice-call against the PHP service and checks the request it received
        and the same request's bytes at the simulator. Returns the printed fields."""
        done = self.run_call(f"http://127.0.0.1:{self.php.port}{path}", operation, args)
        self.assertEqual(done.returncode, expect_rc, f"{operation}: {done.stdout}{done.stderr}\n{self.php.log()}")
        requests = self.php.new_requests()
        self.assertEqual(len(requests), 1, f"{operation}: one request reaches the service")
        request = requests[0]
        self.last_body = base64.b64decode(request["body"])
        body = expected_body(operation, args)
        with self.subTest(operation=operation, check="request line and headers"):
            self.assertEqual(request["requestLine"], f"POST {path} HTTP/1.1")
            self.assertEqual(request["headers"], expected_headers(f"127.0.0.1:{self.php.port}", operation, body))
        with self.subTest(operation=operation, check="body"):
            self.assertEqual(self.last_body.decode("latin-1"), body.decode("ascii"))

        # The simulator keeps the request's bytes as they came: the head with its line ends,
        # and the same body the PHP service saw.
        self.run_call(self.sim.url + path[len(PATH):], operation, args)
        raw = self.sim.last_request(operation)
        head = f"POST {path} HTTP/1.1\r\n" + "".join(
            f"{name}: {value}\r\n" for name, value in expected_headers(self.sim.host_port, operation, body)) + "\r\n"
        with self.subTest(operation=operation, check="bytes at the simulator"):
            self.assertEqual(raw, head.encode("ascii") + self.last_body)
        return printed_fields(done.stdout) if expect_rc == 0 else printed_fields(done.stderr)

    def last_call(self):
        return self.php.state()["calls"][-1]

    def upload(self, data, piece_size, style):
        """The uploader's loop: pieces at increasing offsets, the first one without an ID."""
        upload_id = ""
        for begin in range(0, len(data), piece_size):
            out = self.call("AdvanceUpLoadFile", szContent=data[begin:begin + piece_size], smStyle=style,
                            strSender=SENDER, strPassword="", beginPos=begin, ID=upload_id)
            self.assertEqual(out["bResult"], "true")
            if begin == 0:
                upload_id = out["strMsg"]
        stored = self.php.state()["uploads"][upload_id]
        self.assertEqual(base64.b64decode(stored["data"]), data)
        self.assertEqual(stored["smStyle"], style)
        return upload_id

    def test_envelope_is_the_literal_text(self):
        # One body spelled out whole, so the writer above cannot drift from the wire text.
        self.assertEqual(len(ENVELOPE_OPEN), 227)
        self.assertEqual(
            expected_body("GetHostName", {"mobile": SENDER}),
            b'<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
            b'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            b'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/"><soap:Body>'
            b'<GetHostName xmlns="http://tempuri.org/"><mobile>13800138000</mobile></GetHostName>'
            b"</soap:Body></soap:Envelope>")
        out = self.call("GetHostName", mobile=SENDER)
        self.assertEqual(out, {"bResult": "true", "strMsg": f"http://127.0.0.1:{self.php.port}/portal"})

    def test_mode_queries(self):
        self.assertEqual(self.call("GetGraphSendMode"), {"bResult": "true", "strMsg": GRAPH_MODE})
        self.assertEqual(self.call("GetAudioSendMode"), {"bResult": "true", "strMsg": AUDIO_MODE})

    def test_phone_models(self):
        out = self.call("GetMobileStyle")
        models = [
            ("诺基亚", "6600", "JPEG;GIF;PNG", "176", "208"),
            ("Sony Ericsson & <SE>", "K700c", "(null)", "176", "220"),
            ("摩托罗拉", 'E398 "x"', "", "240", "320"),
        ]
        expected = {"__GetMobileStyleResult_nSizeIs": "3"}
        for i, model in enumerate(models):
            for name, value in zip(("manuf", "name", "mediaType", "width", "height"), model):
                expected[f"GetMobileStyleResult[{i}].{name}"] = value
        self.assertEqual(out, expected)

    def test_confirmation_code_order(self):
        # Mode "1": code by SMS, code check, upload in pieces, order with the download code.
        self.assertEqual(self.call("SendConfirmCode", mobile=SENDER), {"bResult": "true", "strMsg": ""})
        code = self.php.state()["codes"][SENDER]
        self.assertEqual(self.call("CheckUser2", mobil=SENDER, password="000000" if code != "000000" else "1"),
                         {"bResult": "false", "strMsg": ""})
        self.assertEqual(self.call("CheckUser2", mobil=SENDER, password=code), {"bResult": "true", "strMsg": ""})

        data = bytes((i * 7 + i // 256) % 256 for i in range(2500))
        upload_id = self.upload(data, 1024, "JPEG")
        order = dict(strSender=SENDER, iCooperationID=0, strReciever=RECEIVER, strPassword=code,
                     strSerial=upload_id, strSerialNO="")
        out = self.call("SendColorPic", **order)
        placed = self.php.state()["orders"][-1]
        self.assertEqual(out, {"bResult": "true", "strMsg": placed["code"]})
        self.assertRegex(placed["code"], r"^[0-9]{6}$")
        # The service read back every field as sent: 0 stays 0, the empty serial stays empty.
        self.assertEqual(placed["arg"], order)

        refused = dict(order, strPassword=code + "9")
        self.assertEqual(self.call("SendColorPic", **refused), {"bResult": "false", "strMsg": ""})

    def test_confirmation_code_refusals(self):
        self.assertEqual(self.call("SendConfirmCode", mobile="1380013"), {"bResult": "false", "strMsg": ""})
        # A nil number reaches the service as null, not as an empty text.
        self.assertEqual(self.call("SendConfirmCode"), {"bResult": "false", "strMsg": ""})
        self.assertEqual(self.last_call()["params"], {"mobile": None})
        self.assertEqual(self.call("CheckUser2", mobil="13700137000"), {"bResult": "false", "strMsg": ""})
        self.assertEqual(self.last_call()["params"], {"mobil": "13700137000", "password": None})

    def test_portal_orders(self):
        # Modes "2" to "4": portal address, sequence number, upload, then the mode's order.
        self.assertEqual(self.call("GetHostName", mobile="12345"), {"bResult": "false", "strMsg": ""})
        data = b"#!AMR\n" + bytes(range(256)) * 3
        upload_id = self.upload(data, 300, "ARM")
        for operation in ("SendColorPicSSO", "SendColorPicMMS", "SendColorPicHX"):
            with self.subTest(operation=operation):
                sequence = self.call("GetSeqNO")["GetSeqNOResult"]
                self.assertEqual(sequence, self.php.state()["sequenceNumbers"][-1])
                order = dict(strSender=SENDER, iCooperationID=7, strReciever=RECEIVER, strPassword=None,
                             strSerial=upload_id, strSerialNO=sequence)
                self.assertEqual(self.call(operation, **order), {"bResult": "true", "strMsg": ""})
                placed = self.php.state()["orders"][-1]
                self.assertEqual((placed["operation"], placed["accepted"], placed["arg"]), (operation, True, order))
                # Without a sequence number (nil) the same order is refused.
                self.assertEqual(self.call(operation, **dict(order, strSerialNO=None)),
                                 {"bResult": "false", "strMsg": ""})
                self.assertIsNone(self.php.state()["orders"][-1]["arg"]["strSerialNO"])

    def test_upload_piece_out_of_place_is_refused(self):
        upload_id = self.upload(b"GIF89a" + bytes(100), 64, "GIF")
        out = self.call("AdvanceUpLoadFile", szContent=b"late", smStyle="GIF", strSender=SENDER, strPassword="",
                        beginPos=50, ID=upload_id)
        self.assertEqual(out, {"bResult": "false", "strMsg": ""})

    def test_text_travels_as_character_references(self):
        password = '中&<>\n\t\r"\' \x7f\U0001F600é'
        self.call("CheckUser2", mobil="", password=password)
        # PHP's XML reader gives back the very text, and the body holds it as the rules spell it.
        self.assertEqual(self.last_call()["params"], {"mobil": "", "password": password})
        self.assertIn(b"<mobil></mobil><password>&#x4E2D;&amp;&lt;&gt;&#x000A;&#x0009;&#x000D;\"' "
                      b"&#x007F;&#x01F600;&#x00E9;</password>", self.last_body)

    def test_other_control_characters_are_refused_by_an_xml_reader(self):
        # The wire rules make a reference of every character below 0x20, but XML 1.0 allows
        # only tab, line feed and carriage return among them, even as references: PHP's
        # reader refuses the envelope and the service answers a client fault.
        out = self.call("CheckUser2", expect_rc=1, mobil="a\x01b", password="")
        self.assertIn(b"<mobil>a&#x0001;b</mobil>", self.last_body)
        self.assertEqual(out["error 7"], "SOAP fault")
        self.assertEqual(out["faultcode"].rpartition(":")[2], "Client")

    def test_soap_fault(self):
        out = self.call("SendConfirmCode", expect_rc=1, mobile=FAULT_NUMBER)
        self.assertEqual(out["error 7"], "SOAP fault")
        self.assertEqual(out["HTTP status"], "500")
        self.assertEqual(out["faultstring"], "SMS gateway unavailable")
        self.assertEqual(out["faultcode"].rpartition(":")[2], "Server")

    def test_endpoint_path_and_query(self):
        # The request line carries the endpoint's path and query as configured.
        out = self.call("GetSeqNO", path=PATH + "?partner=7&x=%41")
        self.assertRegex(out["GetSeqNOResult"], r"^2024[0-9]{8}$")

    def test_host_on_port_80_is_the_host_alone(self):
        # Port 80 is only free for the taking inside a network namespace of our own, where this
        # script runs the call again (port_80_call below).
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            self.skipTest("no network namespace for a server on port 80 (needs root or user namespaces)")
        done = subprocess.run(["unshare", "--net", sys.executable, "-B", os.path.abspath(__file__), "--port-80"],
                              capture_output=True, text=True, timeout=DEADLINE_S * 2)
        self.assertEqual(done.returncode, 0, done.stderr)
        seen = json.loads(done.stdout)
        self.assertEqual(seen["printed"], f"bResult: true\nstrMsg: {GRAPH_MODE}\n")
        body = expected_body("GetGraphSendMode", {})
        self.assertEqual(seen["request"]["requestLine"], f"POST {PATH} HTTP/1.1")
        self.assertEqual(seen["request"]["headers"], expected_headers("127.0.0.1", "GetGraphSendMode", body))
        self.assertEqual(base64.b64decode(seen["request"]["body"]), body)


def loopback_up():
    """Brings up lo in a fresh network namespace (what `ip link set lo up` does)."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh14x", b"lo", 0)
        flags = struct.unpack("16sh14x", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sh14x", b"lo", flags | iff_up))


def port_80_call():
    """Inside the namespace: one call to the PHP service on port 80, printed as JSON."""
    loopback_up()
    with tempfile.TemporaryDirectory(prefix="independent-80-") as folder:
        php = PhpService(folder)
        php.start(port=80)
        try:
            done = subprocess.run([CALL, "--endpoint", f"http://127.0.0.1{PATH}", "GetGraphSendMode"],
                                  capture_output=True, text=True, timeout=DEADLINE_S)
            requests = php.new_requests()
        finally:
            php.stop()
    if done.returncode != 0 or len(requests) != 1:
        sys.exit(f"the call on port 80 failed ({done.returncode}): {done.stderr}; {len(requests)} requests")
    print(json.dumps({"printed": done.stdout, "request": requests[0]}))


if __name__ == "__main__":
    if sys.argv[1:] == ["--port-80"]:
        port_80_call()
        sys.exit(0)
    if shutil.which("php") is None:
        print("SKIPPED: php is not installed (scripts/bootstrap installs php-cli and php-soap)")
        sys.exit(SKIPPED)
    unittest.main()

"""Routes each request to the service, the service description, the portal or the control
pages, applies the fault and delay switches, and records what was asked."""

import collections
import itertools
import threading
import time
from dataclasses import dataclass, field

from . import soap, wsdl
from .contract import BY_NAME, TNS
from .httpd import Response
from .settings import status_fault_code

SOAP_CONTENT_TYPE = "text/xml; charset=utf-8"
_ASPNET_HEADERS = [("Cache-Control", "private, max-age=0"), ("X-AspNet-Version", "2.0.50727")]

# Where the "redirect" fault sends a call; calls there are never faulted.
MOVED_PREFIX = "/_moved"

_RUNTIME_ERROR_PAGE = (
    "<html><head><title>Runtime Error</title></head><body bgcolor=\"white\">"
    "<span><H1>Server Error in '/Brisvane' Application.<hr width=100% size=1 color=silver></H1>"
    "<h2> <i>Runtime Error</i> </h2></span>"
    "<b> Description: </b>An application error occurred on the server.<br><br></body></html>"
)


@dataclass
class Record:
    seq: int
    kind: str  # "soap", "wsdl", "portal" or "other"
    name: str  # the operation, the portal page or the path
    connection: int
    target: str
    raw: bytes
    status: int = 0
    note: str = ""  # what the answer said: "true"/"false", a fault, "accepted"...
    problems: list = field(default_factory=list)
    params: dict = field(default_factory=dict)


def _json_safe(value):
    if isinstance(value, (bytes, bytearray)):
        return f"<{len(value)} bytes>"
    if isinstance(value, dict):
        return {k: _json_safe(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_json_safe(v) for v in value]
    return value


def _note(result):
    if isinstance(result, dict) and "bResult" in result:
        return "true" if result["bResult"] else "false"
    if isinstance(result, bool):
        return "true" if result else "false"
    if isinstance(result, list):
        return f"{len(result)} items"
    return "" if result is None else "text"


class Application:
    def __init__(self, settings, service, portal, endpoint_path, notify, keep_records=20000):
        self.settings = settings
        self.service = service
        self.portal = portal
        self.endpoint_path = endpoint_path
        self.notify = notify
        self.records = collections.deque(maxlen=keep_records)
        self.records_lock = threading.Lock()
        self._seq = itertools.count(1)
        self._connections = itertools.count(1)
        self.connections_opened = 0
        self._fault_lock = threading.Lock()
        self.fault_seen = 0
        self.base_url = ""  # set once the socket is bound
        self.stop_requested = threading.Event()
        self.control = None  # the /_sim pages, set by the builder
        self._models_body = None

    @property
    def endpoint_url(self):
        return self.base_url + self.endpoint_path

    def new_connection(self):
        number = next(self._connections)
        self.connections_opened = number
        return number

    def restart_fault_count(self):
        with self._fault_lock:
            self.fault_seen = 0

    def record(self, request, kind, name):
        rec = Record(next(self._seq), kind, name, request.connection, request.target, request.raw)
        with self.records_lock:
            self.records.append(rec)
        return rec

    def handle(self, request, settings):
        path = request.path
        if path.startswith("/_sim/"):
            return self.control.handle(request)
        lowered = path.lower()
        moved = lowered == (MOVED_PREFIX + self.endpoint_path).lower()
        if lowered == self.endpoint_path.lower() or moved:
            if request.method == "POST":
                return self._soap(request, settings, moved)
            if request.method in ("GET", "HEAD"):
                rec = self.record(request, "wsdl", path)
                if request.query.lower() == "wsdl":
                    response = Response(200, wsdl.build(self.endpoint_url), SOAP_CONTENT_TYPE, list(_ASPNET_HEADERS))
                else:
                    response = Response(200, wsdl.help_page(self.endpoint_url), headers=list(_ASPNET_HEADERS))
                rec.status = response.status
                return response
            rec = self.record(request, "other", path)
            rec.status = 405
            return Response(405, b"<html><body>Method not allowed</body></html>", headers=[("Allow", "GET, POST")])
        response = self.portal.handle(request, settings, self) if self.portal else None
        if response is not None:
            return response
        rec = self.record(request, "other", path)
        rec.status = 404
        return Response(404, b"<html><head><title>The page cannot be found</title></head><body>"
                             b"The page cannot be found</body></html>")

    def _fault_for(self, operation, settings, moved):
        fault = settings["fault"]
        if moved or fault == "none":
            return "none"
        if settings["fault_ops"] and operation.name not in settings["fault_ops"]:
            return "none"
        with self._fault_lock:
            count = self.fault_seen
            self.fault_seen += 1
        if count < settings["fault_after"]:
            return "none"
        if settings["fault_times"] >= 0 and count >= settings["fault_after"] + settings["fault_times"]:
            return "none"
        return fault

    def _soap(self, request, settings, moved):
        action = request.header("SOAPAction")
        name = ""
        problems = []
        if action is not None:
            action = action.strip()
            if len(action) >= 2 and action[0] == action[-1] == '"':
                action = action[1:-1]
            else:
                problems.append("SOAPAction is not in double quotes")
            if action.startswith(TNS):
                name = action[len(TNS):]
        operation = BY_NAME.get(name)
        rec = self.record(request, "soap", name or (action or ""))
        rec.problems = problems
        response = self._soap_answer(request, settings, moved, action, operation, rec)
        rec.status = response.status
        if settings["verbose"]:
            self.notify(f"{request.method} {request.target} {rec.name} -> {response.status} {rec.note}")
        return response

    def _soap_answer(self, request, settings, moved, action, operation, rec):
        content_type = (request.header("Content-Type") or "").lower()
        if not content_type.startswith("text/xml"):
            rec.note = "unsupported media type"
            return Response(415, b"<html><body>Unsupported Media Type</body></html>")
        if action is None:
            rec.note = "no SOAPAction"
            return Response(500, b"<html><body>Request format is unrecognized.</body></html>",
                            headers=list(_ASPNET_HEADERS))
        if operation is None:
            rec.note = "fault Client"
            text = f"System.Web.Services.Protocols.SoapException: Server did not recognize the value of HTTP Header SOAPAction: {action}."
            return self._fault_response("Client", text)
        if not settings["delay_ops"] or operation.name in settings["delay_ops"]:
            if settings["delay_ms"]:
                time.sleep(settings["delay_ms"] / 1000)
            body_delay = settings["body_delay_ms"]
        else:
            body_delay = 0
        fault = self._fault_for(operation, settings, moved)
        early = self._early_fault(fault, rec)
        if early is not None:
            return early
        try:
            params, problems = soap.read_request(request.body, operation)
        except soap.ClientFault as error:
            rec.note = "fault Client"
            rec.problems.append(str(error))
            return self._fault_response("Client", str(error))
        rec.problems += problems
        rec.params = _json_safe(params)
        if operation.name in settings["refuse"]:
            result = self.service.refused(operation)
        else:
            result = getattr(self.service, operation.name)(params, settings, {"portal_base": self.base_url})
        rec.note = _note(result)
        if result is self.service.models:
            # The model list never changes: write its answer once, so a benchmark of the
            # client measures the client.
            if self._models_body is None:
                self._models_body = soap.write_response(operation, result)
            body = self._models_body
        else:
            body = soap.write_response(operation, result)
        response = Response(200, body, SOAP_CONTENT_TYPE, list(_ASPNET_HEADERS), body_delay_ms=body_delay)
        if fault == "close_mid_body":
            response.action = "cut"
            rec.note += ", cut"
        elif fault == "wrong_response":
            other = BY_NAME["GetSeqNO" if operation.name != "GetSeqNO" else "Encrypt"]
            response.body = soap.write_response(other, "0")
            rec.note += ", wrong response"
        elif fault == "malformed":
            response.body = body[:len(body) // 2]
            rec.note += ", malformed"
        return response

    def _early_fault(self, fault, rec):
        """Faults that come before the operation runs: the service never acts on the call."""
        if fault == "soap":
            rec.note = "fault Server"
            return self._fault_response("Server", "Server was unable to process request. ---> The simulator was told to fail.")
        if fault == "html500":
            rec.note = "html 500"
            return Response(500, _RUNTIME_ERROR_PAGE.encode("utf-8"), headers=list(_ASPNET_HEADERS))
        if fault == "close":
            rec.note = "closed without answer"
            return Response(0, action="drop")
        if fault == "redirect":
            rec.note = "redirected"
            location = self.base_url + MOVED_PREFIX + self.endpoint_path
            return Response(307, b"<html><body>Object moved</body></html>", headers=[("Location", location)])
        code = status_fault_code(fault)
        if code is not None:
            rec.note = f"status {code}"
            if code == 202:
                return Response(202, b"", "", list(_ASPNET_HEADERS))
            return Response(code, f"<html><body>Status {code}</body></html>".encode("utf-8"))
        return None

    def _fault_response(self, code, text):
        return Response(500, soap.write_fault(code, text), SOAP_CONTENT_TYPE, list(_ASPNET_HEADERS))

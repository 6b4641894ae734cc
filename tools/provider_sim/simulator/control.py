"""The pages under /_sim/ that tests and people use to switch faults and to read the records.

Text lists have one record a line, fields separated by tabs, every text field percent-encoded
(UTF-8) and a null value written as "!", so a reader needs no JSON parser.
"""

import json
from urllib.parse import quote

from .httpd import Response
from .service import served_number
from .settings import SettingsError

_ORDER_FIELDS = ("strSender", "iCooperationID", "strReciever", "strPassword", "strSerial", "strSerialNO")


def _field(value):
    if value is None:
        return "!"
    return quote(str(value), safe="")


def _lines(rows):
    return "".join("\t".join(_field(v) for v in row) + "\n" for row in rows).encode("utf-8")


# The control pages keep plain Content-Length framing whatever the framing switch says, so a
# test that switched the service to chunked answers still reads them simply.
def _text(body, status=200):
    data = body if isinstance(body, bytes) else body.encode("utf-8")
    return Response(status, data, "text/plain; charset=utf-8", framing="length")


def _json(value, status=200):
    return Response(status, json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"),
                    "application/json; charset=utf-8", framing="length")


def _bytes(data):
    return Response(200, data, "application/octet-stream", framing="length")


class Control:
    def __init__(self, app):
        self.app = app

    def handle(self, request):
        page = request.path[len("/_sim/"):]
        handler = getattr(self, f"_{request.method.lower()}_{page}", None)
        if handler is None:
            return _text(f"no page {request.method} {request.path}\n", 404)
        return handler(request)

    def _records(self):
        with self.app.records_lock:
            return list(self.app.records)

    def _post_control(self, request):
        try:
            changes = json.loads(request.body.decode("utf-8") or "{}")
            if self.app.settings.update(changes):
                self.app.restart_fault_count()
        except (SettingsError, ValueError) as error:
            return _text(f"{error}\n", 400)
        return _json(self.app.settings.snapshot())

    def _get_control(self, request):
        return _json(self.app.settings.snapshot())

    def _post_reset(self, request):
        self.app.settings.reset()
        self.app.restart_fault_count()
        self.app.service.reset()
        if self.app.portal:
            self.app.portal.reset()
        with self.app.records_lock:
            self.app.records.clear()
        return _text("reset\n")

    def _post_shutdown(self, request):
        self.app.stop_requested.set()
        response = _text("stopping\n")
        response.close = True
        return response

    def _get_status(self, request):
        service = self.app.service
        with service.lock:
            uploads = [{"id": u.id, "size": len(u.data), "style": u.style, "sender": u.sender,
                        "password": u.password, "pieces": u.pieces} for u in service.uploads.values()]
            orders = [{"operation": o.operation, "accepted": o.accepted, "code": o.code, "reason": o.reason,
                       "frames": o.frames, **o.fields} for o in service.orders]
            sms = [{"mobile": n, "text": t, "source": src, "code": c} for n, t, src, c in service.sms]
        calls = [{"seq": r.seq, "kind": r.kind, "name": r.name, "connection": r.connection, "status": r.status,
                  "note": r.note, "target": r.target, "length": len(r.raw), "problems": r.problems,
                  "params": r.params} for r in self._records()]
        return _json({
            "endpoint": self.app.endpoint_url, "portal_base": self.app.base_url,
            "connections": self.app.connections_opened, "settings": self.app.settings.snapshot(),
            "calls": calls, "sms": sms, "uploads": uploads, "orders": orders,
            "portal": self.app.portal.status() if self.app.portal else {},
        })

    def _get_calls(self, request):
        return _text(_lines((r.seq, r.kind, r.name, r.connection, r.status, r.note, r.target, len(r.raw),
                             "; ".join(r.problems)) for r in self._records()))

    def _get_request(self, request):
        """The exact bytes of one recorded request: n counts from the start, or from the end when
        negative (default -1); op and kind narrow the choice."""
        records = self._records()
        if request.param("op"):
            records = [r for r in records if r.name == request.param("op")]
        if request.param("kind"):
            records = [r for r in records if r.kind == request.param("kind")]
        try:
            rec = records[int(request.param("n", "-1"))]
        except (ValueError, IndexError):
            return _text("no such request\n", 404)
        return _bytes(rec.raw)

    def _get_sms(self, request):
        """The last code sent by SMS to a number: from the service, or from=portal."""
        number = served_number(request.param("mobile", ""))
        source = request.param("from", "service")
        with self.app.service.lock:
            codes = [c for n, _, src, c in self.app.service.sms if n == number and src == source]
        if not codes:
            return _text("no SMS\n", 404)
        return _text(codes[-1])

    def _get_upload(self, request):
        with self.app.service.lock:
            upload = self.app.service.uploads.get(request.param("id", ""))
            data = bytes(upload.data) if upload else None
        if data is None:
            return _text("no such upload\n", 404)
        return _bytes(data)

    def _get_uploads(self, request):
        with self.app.service.lock:
            rows = [(u.id, len(u.data), u.style, u.pieces, u.sender, u.password)
                    for u in self.app.service.uploads.values()]
        return _text(_lines(rows))

    def _get_portal(self, request):
        return _text(_lines(self.app.portal.rows() if self.app.portal else []))

    def _get_orders(self, request):
        with self.app.service.lock:
            rows = [(o.operation, int(o.accepted), o.code, *(o.fields.get(f) for f in _ORDER_FIELDS), o.reason)
                    for o in self.app.service.orders]
        return _text(_lines(rows))

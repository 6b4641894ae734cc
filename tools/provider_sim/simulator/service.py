"""What MMSService does with each operation, and what it remembers between calls."""

import base64
import binascii
import csv
import itertools
import os
import re
import secrets
import threading
import time
from dataclasses import dataclass, field

from .contract import MEDIA_EXTENSIONS

# A served number: eleven digits from 13x to 19x, found anywhere in the text the way the
# client's own check finds it (a country prefix in front is allowed).
_NUMBER = re.compile(r"1[3-9][0-9]{9}")

# An upload larger than this is refused; the service keeps uploads in memory.
MAX_UPLOAD_BYTES = 64 * 1024 * 1024


def served_number(text):
    if not text:
        return None
    match = _NUMBER.search(text)
    return match.group(0) if match else None


def load_models(path):
    """Reads the phone models: manuf, name, mediaType, width, height per row."""
    models = []
    with open(path, encoding="utf-8", newline="") as handle:
        for row in csv.DictReader(handle):
            models.append({
                "manuf": row["manuf"], "name": row["name"], "mediaType": row["mediaType"],
                "width": int(row["width"]), "height": int(row["height"]),
            })
    return models


@dataclass
class Upload:
    id: str
    style: str
    sender: object
    password: object
    data: bytearray = field(default_factory=bytearray)
    pieces: int = 0


@dataclass
class Order:
    operation: str
    fields: dict
    accepted: bool
    code: str
    reason: str
    frames: int = 0


def _result(ok, message=""):
    return {"bResult": bool(ok), "strMsg": message}


class Service:
    """The service's state. Every operation takes the lock, so calls on parallel connections
    see a consistent state."""

    def __init__(self, models, notify, upload_dir=None):
        self.models = models
        self.notify = notify  # prints a line where the person running the demo sees it
        self.upload_dir = upload_dir
        self.lock = threading.Lock()
        self._ids = itertools.count(1)
        self._seq = itertools.count(1)
        self.reset()

    def reset(self):
        with self.lock:
            self.codes = {}  # number -> confirmation code last sent
            self.sms = []  # (number, text, source, code) in the order they were sent
            self.uploads = {}
            self.orders = []
            self.sequence_numbers = set()

    def _code(self, settings, key):
        return settings[key] or f"{secrets.randbelow(1000000):06d}"

    def send_sms(self, number, code, text, source):
        """Records an SMS and shows it; the caller holds the lock."""
        self.sms.append((number, text, source, code))
        self.notify(f"SMS to {number}: {text}")

    # The operations. Each takes the request's parameters and this request's switches and
    # returns the value of the result element.

    def GetHostName(self, p, s, context):
        number = served_number(p["mobile"])
        if number is None or number in [served_number(n) or n for n in s["unserved"]]:
            return _result(False)
        return _result(True, s["portal_base"] or context["portal_base"])

    def GetGraphSendMode(self, p, s, context):
        return _result(True, s["graph_mode"])

    def GetAudioSendMode(self, p, s, context):
        return _result(True, s["audio_mode"])

    def GetSendMode(self, p, s, context):
        return _result(True, s["send_mode"])

    def GetMobileStyle(self, p, s, context):
        return self.models

    def GetSeqNO(self, p, s, context):
        with self.lock:
            number = f"{time.strftime('%Y%m%d%H%M%S')}{next(self._seq):04d}"
            self.sequence_numbers.add(number)
        return number

    def SendConfirmCode(self, p, s, context):
        number = served_number(p["mobile"])
        if number is None:
            return _result(False, "手机号码错误")
        code = self._code(s, "fixed_code")
        with self.lock:
            self.codes[number] = code
            self.send_sms(number, code, f"您的确认码是{code}", "service")
        return _result(True)

    def _code_matches(self, mobile, password):
        number = served_number(mobile)
        with self.lock:
            return number is not None and password is not None and self.codes.get(number) == password

    def CheckUser2(self, p, s, context):
        ok = self._code_matches(p["mobil"], p["password"])
        return _result(ok, "" if ok else "确认码错误")

    def CheckUser(self, p, s, context):
        return self._code_matches(p["mobil"], p["password"])

    def GetConfirmCode(self, p, s, context):
        # The number's current confirmation code; tempCode is taken as the number.
        number = served_number(p["tempCode"])
        with self.lock:
            code = self.codes.get(number) if number else None
        return _result(code is not None, code or "")

    def Encrypt(self, p, s, context):
        # A reversible scrambling: direct 0 encodes the text, any other value decodes it.
        text = p["str"]
        if text is None:
            return None
        if p["direct"] == 0:
            return base64.b64encode(text.encode("utf-8")).decode("ascii")
        try:
            return base64.b64decode(text.encode("ascii"), validate=True).decode("utf-8")
        except (binascii.Error, UnicodeError):
            return ""

    def _new_upload(self, style, sender, password, content):
        upload_id = f"F{next(self._ids):06d}{secrets.token_hex(3).upper()}"
        upload = Upload(upload_id, style, sender, password)
        self.uploads[upload_id] = upload
        self._append(upload, content)
        return upload

    def _append(self, upload, content):
        upload.data += content
        upload.pieces += 1
        if self.upload_dir:
            path = os.path.join(self.upload_dir, upload.id + MEDIA_EXTENSIONS[upload.style])
            with open(path, "r+b" if upload.pieces > 1 else "wb") as handle:
                handle.seek(len(upload.data) - len(content))
                handle.write(content)

    def UpLoadFile(self, p, s, context):
        piece = p["file"]
        if piece is None or piece["szContent"] is None or len(piece["szContent"]) > MAX_UPLOAD_BYTES:
            return _result(False, "文件内容为空")
        with self.lock:
            upload = self._new_upload(piece["smStyle"], piece["strSender"], piece["strPassword"], piece["szContent"])
        return _result(True, upload.id)

    def AdvanceUpLoadFile(self, p, s, context):
        piece = p["file"]
        if piece is None:
            return _result(False, "没有文件")
        content = piece["szContent"] or b""
        begin, upload_id = piece["beginPos"], piece["ID"] or ""
        with self.lock:
            if not upload_id:
                if begin != 0:
                    return _result(False, f"beginPos {begin} without an upload identifier")
                upload = self._new_upload(piece["smStyle"], piece["strSender"], piece["strPassword"], content)
                return _result(True, upload.id)
            upload = self.uploads.get(upload_id)
            if upload is None:
                return _result(False, f"unknown upload {upload_id}")
            if begin != len(upload.data):
                return _result(False, f"beginPos {begin} does not follow on {len(upload.data)}")
            if piece["smStyle"] != upload.style or piece["strSender"] != upload.sender:
                return _result(False, "piece does not belong to this upload")
            if len(upload.data) + len(content) > MAX_UPLOAD_BYTES:
                return _result(False, "file too large")
            self._append(upload, content)
        return _result(True, upload_id)

    def _order(self, name, arg, s, check_code, check_sequence):
        reason = ""
        with self.lock:
            if arg is None:
                reason = "no order"
            elif s["check_orders"]:
                upload = self.uploads.get(arg["strSerial"] or "")
                number = served_number(arg["strSender"])
                if upload is None or not upload.data:
                    reason = f"no upload {arg['strSerial']}"
                elif number is None:
                    reason = "sender is not a mobile number"
                elif served_number(arg["strReciever"]) is None:
                    reason = "receiver is not a mobile number"
                elif check_code and (arg["strPassword"] is None or self.codes.get(number) != arg["strPassword"]):
                    reason = "wrong confirmation code"
                elif check_sequence and arg["strSerialNO"] not in self.sequence_numbers:
                    reason = f"unknown sequence number {arg['strSerialNO']}"
            code = f"{secrets.randbelow(1000000):06d}" if not reason else ""
            self.orders.append(Order(name, dict(arg or {}), not reason, code, reason))
            if not reason:
                self.notify(f"Order {name} from {arg['strSender']} to {arg['strReciever']}, "
                            f"upload {arg['strSerial']}: download code {code}")
        return _result(not reason, code or reason)

    def SendColorPic(self, p, s, context):
        return self._order("SendColorPic", p["arg"], s, check_code=True, check_sequence=False)

    def SendColorPicSSO(self, p, s, context):
        return self._order("SendColorPicSSO", p["arg"], s, check_code=False, check_sequence=True)

    def SendColorPicHX(self, p, s, context):
        return self._order("SendColorPicHX", p["arg"], s, check_code=False, check_sequence=True)

    def SendColorPicMMS(self, p, s, context):
        return self._order("SendColorPicMMS", p["arg"], s, check_code=False, check_sequence=True)

    def SendMix(self, p, s, context):
        head, frames = p["head"], p["content"] or []
        ok = head is not None and bool(frames) and served_number(head["strSender"]) is not None
        with self.lock:
            code = f"{secrets.randbelow(1000000):06d}" if ok else ""
            order = Order("SendMix", dict(head or {}), ok, code, "" if ok else "empty message")
            order.frames = len(frames)
            self.orders.append(order)
        return _result(ok, code)

    def refused(self, operation):
        """The answer of an operation switched to refuse."""
        if operation.result == "tagResult":
            return _result(False)
        if operation.result == "boolean":
            return False
        if operation.result == "string":
            return ""
        return []

"""The simulator's switches: their defaults, their allowed values and how a change is checked.

The same names serve the command line (--set name=value) and the control page
(POST /_sim/control with a JSON object).
"""

import copy
import json
import threading

from .contract import BY_NAME

FRAMINGS = ("length", "chunked", "close")
CONNECTIONS = ("keep-alive", "close", "none")
# "status:NNN" is accepted besides these.
FAULTS = ("none", "soap", "html500", "close", "close_mid_body", "redirect", "wrong_response", "malformed")
PORTAL_FAULTS = ("none", "close", "html500")
PORTAL_PAGES = ("pressoorder", "generateVerifyImg", "myhttputils", "signon")
PORTAL_SIGNONS = ("auto", "accept", "refuse", "unknown", "title_first")

DEFAULTS = {
    # Sending modes answered by GetGraphSendMode, GetAudioSendMode and GetSendMode.
    "graph_mode": "1",
    "audio_mode": "1",
    "send_mode": "1",
    # How answers are framed and whether the connection stays open.
    "framing": "length",
    "chunk_size": 1024,
    "trailer": False,
    "connection": "keep-alive",
    "drop_after_response": False,
    "keepalive_timeout_ms": 120000,
    # Delays of SOAP answers: before the answer, and between the two halves of its body.
    "delay_ms": 0,
    "body_delay_ms": 0,
    "delay_ops": [],
    # Faults of SOAP calls: which, for which operations, after how many good calls, how often.
    "fault": "none",
    "fault_ops": [],
    "fault_after": 0,
    "fault_times": -1,
    # Operations that answer bResult false, and numbers GetHostName does not serve.
    "refuse": [],
    "unserved": [],
    # Fixed codes instead of random ones (empty: random).
    "fixed_code": "",
    "fixed_portal_code": "",
    # Orders must name a kept upload (and, for SendColorPic, the code sent to the sender).
    "check_orders": True,
    # Base URL GetHostName answers (empty: this simulator's own address).
    "portal_base": "",
    # Operator portal behaviour.
    "portal_fault": "none",
    "portal_fault_pages": [],
    "portal_form_action": True,
    "portal_image_code": True,
    "portal_check_image_code": True,
    "portal_signon": "auto",
    # Print every request to stderr.
    "verbose": False,
}

_FAULT_KEYS = ("fault", "fault_ops", "fault_after", "fault_times")


class SettingsError(ValueError):
    pass


def _check_ops(name, value):
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise SettingsError(f"{name} must be a list of operation names")
    unknown = [v for v in value if v not in BY_NAME]
    if unknown:
        raise SettingsError(f"{name} names unknown operations: {', '.join(unknown)}")


def _check_one(name, value):
    default = DEFAULTS[name]
    if isinstance(default, bool):
        if not isinstance(value, bool):
            raise SettingsError(f"{name} must be true or false")
    elif isinstance(default, int):
        if isinstance(value, bool) or not isinstance(value, int):
            raise SettingsError(f"{name} must be a whole number")
        if value < 0 and name != "fault_times":
            raise SettingsError(f"{name} must not be negative")
        if name == "chunk_size" and value < 1:
            raise SettingsError("chunk_size must be at least 1")
    elif isinstance(default, str):
        if not isinstance(value, str):
            raise SettingsError(f"{name} must be text")
    elif isinstance(default, list):
        if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
            raise SettingsError(f"{name} must be a list of texts")
    choices = {
        "framing": FRAMINGS, "connection": CONNECTIONS, "portal_fault": PORTAL_FAULTS,
        "portal_signon": PORTAL_SIGNONS,
    }
    if name in choices and value not in choices[name]:
        raise SettingsError(f"{name} must be one of {', '.join(choices[name])}")
    if name == "fault" and value not in FAULTS and not _is_status_fault(value):
        raise SettingsError(f"fault must be one of {', '.join(FAULTS)} or status:NNN")
    if name in ("fault_ops", "delay_ops", "refuse"):
        _check_ops(name, value)
    if name == "portal_fault_pages":
        unknown = [v for v in value if v not in PORTAL_PAGES]
        if unknown:
            raise SettingsError(f"portal_fault_pages names unknown pages: {', '.join(unknown)}")


def _is_status_fault(value):
    if not value.startswith("status:"):
        return False
    code = value[len("status:"):]
    return code.isdigit() and len(code) == 3 and 100 < int(code) < 600 and int(code) != 200


def status_fault_code(value):
    return int(value[len("status:"):]) if _is_status_fault(value) else None


class Settings:
    """The current switches; changes are checked as a whole and then applied at once."""

    def __init__(self, initial=None):
        self._start = copy.deepcopy(DEFAULTS)
        if initial:
            self._start.update(self.checked(initial))
        self._values = copy.deepcopy(self._start)
        self._lock = threading.Lock()

    @staticmethod
    def checked(changes):
        if not isinstance(changes, dict):
            raise SettingsError("the switches must be a JSON object")
        for name, value in changes.items():
            if name not in DEFAULTS:
                raise SettingsError(f"unknown switch {name}")
            _check_one(name, value)
        return changes

    def update(self, changes):
        """Applies the changes; returns True when a fault switch changed (its count restarts)."""
        self.checked(changes)
        with self._lock:
            self._values.update(copy.deepcopy(changes))
        return any(key in changes for key in _FAULT_KEYS)

    def reset(self):
        with self._lock:
            self._values = copy.deepcopy(self._start)

    def snapshot(self):
        """A copy for one request, so a change made meanwhile cannot tear it. A shallow copy is
        enough: changes replace values and never alter a list in place."""
        with self._lock:
            return dict(self._values)

    def __getitem__(self, name):
        return self._values[name]


def parse_assignment(text):
    """Reads one "name=value" of the command line; the value is JSON or else plain text."""
    name, sep, raw = text.partition("=")
    if not sep:
        raise SettingsError(f"expected name=value, got {text!r}")
    name = name.strip().replace("-", "_")
    if name not in DEFAULTS:
        raise SettingsError(f"unknown switch {name}")
    default = DEFAULTS[name]
    if isinstance(default, str):
        value = raw
    else:
        try:
            value = json.loads(raw)
        except json.JSONDecodeError:
            if isinstance(default, list):
                value = [v for v in raw.split(",") if v]
            else:
                raise SettingsError(f"{name}: cannot read {raw!r}")
    _check_one(name, value)
    return name, value

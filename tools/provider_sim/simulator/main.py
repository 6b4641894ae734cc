"""Command line: start the simulator, print where it listens, run until told to stop."""

import argparse
import os
import signal
import sys
import threading

from .app import Application
from .control import Control
from .httpd import Server
from .portal import Portal
from .service import Service, load_models
from .settings import Settings, SettingsError, parse_assignment

_HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_MODELS = os.path.join(os.path.dirname(_HERE), "data", "mobile_styles.csv")


def _parser():
    p = argparse.ArgumentParser(
        prog="provider_sim",
        description="Serves the provider's MMSService web service and the operator portal on loopback.")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=0, help="port to listen on (default 0: any free port)")
    p.add_argument("--path", default="/Brisvane/MMSService.asmx", help="path of the service")
    p.add_argument("--models", default=DEFAULT_MODELS, help="CSV file of phone models")
    p.add_argument("--upload-dir", help="also write every upload into this folder")
    p.add_argument("--keep-requests", type=int, default=20000, help="how many requests to remember")
    p.add_argument("--watch-stdin", action="store_true", help="stop when standard input reaches its end")
    p.add_argument("--graph-mode", help="sending mode for pictures (1 to 4)")
    p.add_argument("--audio-mode", help="sending mode for other files (1 to 4)")
    p.add_argument("--framing", help="answer framing: length, chunked or close")
    p.add_argument("--connection", help="Connection header: keep-alive, close or none")
    p.add_argument("--fault", help="fault of SOAP calls: soap, html500, close, close_mid_body, redirect, "
                                   "wrong_response, malformed or status:NNN")
    p.add_argument("--fault-ops", help="comma-separated operations the fault applies to")
    p.add_argument("--delay-ms", type=int, help="delay before each SOAP answer")
    p.add_argument("--fixed-code", help="send this confirmation code instead of random ones")
    p.add_argument("--fixed-portal-code", help="the portal sends this password instead of random ones")
    p.add_argument("--portal-base", help="portal address GetHostName answers (default: this simulator)")
    p.add_argument("--verbose", action="store_true", help="print every request")
    p.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                   help="any switch of the control page, e.g. --set fault_after=2")
    return p


def _initial_settings(args):
    initial = {}
    direct = {
        "graph_mode": args.graph_mode, "audio_mode": args.audio_mode, "framing": args.framing,
        "connection": args.connection, "fault": args.fault, "delay_ms": args.delay_ms,
        "fixed_code": args.fixed_code, "fixed_portal_code": args.fixed_portal_code,
        "portal_base": args.portal_base,
    }
    initial.update({k: v for k, v in direct.items() if v is not None})
    if args.fault_ops:
        initial["fault_ops"] = [op for op in args.fault_ops.split(",") if op]
    if args.verbose:
        initial["verbose"] = True
    for assignment in args.set:
        name, value = parse_assignment(assignment)
        initial[name] = value
    return Settings(initial)


class _Printer:
    """Prints whole lines from any thread where the person running the simulator sees them."""

    def __init__(self):
        self._lock = threading.Lock()

    def __call__(self, line):
        with self._lock:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()


def build(args, notify):
    settings = _initial_settings(args)
    service = Service(load_models(args.models), notify, args.upload_dir)
    portal = Portal(service, notify)
    app = Application(settings, service, portal, args.path, notify, args.keep_requests)
    app.control = Control(app)
    return app


def main(argv=None):
    args = _parser().parse_args(argv)
    notify = _Printer()
    try:
        app = build(args, notify)
    except (SettingsError, OSError, ValueError, KeyError) as error:
        print(f"provider_sim: {error}", file=sys.stderr)
        return 2
    if args.upload_dir:
        os.makedirs(args.upload_dir, exist_ok=True)
    try:
        server = Server((args.host, args.port), app)
    except OSError as error:
        print(f"provider_sim: cannot listen on {args.host}:{args.port}: {error}", file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    if host in ("0.0.0.0", "::"):
        host = "127.0.0.1"
    app.base_url = f"http://[{host}]:{port}" if ":" in host else f"http://{host}:{port}"

    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, lambda *_: app.stop_requested.set())
    if args.watch_stdin:
        def watch():
            while sys.stdin.buffer.read(4096):
                pass
            app.stop_requested.set()
        threading.Thread(target=watch, daemon=True).start()

    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
    serving.start()
    notify(f"MMSService at {app.endpoint_url}")
    notify(f"Service description at {app.endpoint_url}?WSDL")
    notify(f"Operator portal at {app.base_url}")
    notify(f"Records at {app.base_url}/_sim/status")
    notify("Stop with Ctrl+C.")
    while not app.stop_requested.wait(1.0):
        pass
    server.stop()
    serving.join(timeout=5)
    notify("provider_sim stopped")
    return 0

#!/usr/bin/env python3
"""Calls per second over one kept loopback connection: the suite's client against curl.

Starts the provider simulator on a free port, runs the CallsOverKeptConnection benchmark of
webservice_bench (GetSeqNO calls), then has curl send the very request the client sent (same
body, same headers) the same number of times over one connection, and prints both rates.

    webservice/bench/calls_per_second.py build/webservice/bench/webservice_bench [--seconds 2]
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SIMULATOR = os.path.join(TOP, "tools", "provider_sim", "provider_sim.py")


def start_simulator():
    sim = subprocess.Popen([sys.executable, SIMULATOR, "--port", "0"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        line = sim.stdout.readline()
        found = re.search(r"MMSService at (http://\S+)", line)
        if found:
            return sim, found.group(1)
    sim.kill()
    raise SystemExit("the simulator printed no address")


def base_of(endpoint):
    return re.match(r"http://[^/]+", endpoint).group(0)


def get(url):
    with urllib.request.urlopen(url, timeout=30) as answer:
        return answer.read()


def connections(endpoint, operation):
    """Distinct connections the simulator's recorded calls of `operation` came on."""
    lines = get(base_of(endpoint) + "/_sim/calls").decode().splitlines()
    seen = set()
    for line in lines:
        fields = line.split("\t")
        if len(fields) > 3 and fields[2] == operation:
            seen.add(fields[3])
    return len(seen)


def reset(endpoint):
    urllib.request.urlopen(urllib.request.Request(base_of(endpoint) + "/_sim/reset", data=b""), timeout=30).read()


def run_client(bench, endpoint, seconds):
    env = dict(os.environ, ZELVORA_BENCH_ENDPOINT=endpoint)
    out = subprocess.run([bench, "--benchmark_filter=CallsOverKeptConnection", f"--benchmark_min_time={seconds}",
                          "--benchmark_format=json"], env=env, check=True, capture_output=True, text=True).stdout
    result = json.loads(out)["benchmarks"][0]
    if result.get("error_occurred"):
        raise SystemExit("client failed: " + result.get("error_message", ""))
    return result["items_per_second"], result["iterations"]


def run_curl(endpoint, request, calls):
    head, _, body = request.partition(b"\r\n\r\n")
    headers = [line.decode() for line in head.split(b"\r\n")[1:]
               if not line.lower().startswith((b"host:", b"content-length:"))]
    with tempfile.TemporaryDirectory() as folder:
        body_file = os.path.join(folder, "body.xml")
        with open(body_file, "wb") as f:
            f.write(body)
        config = os.path.join(folder, "curl.cfg")
        with open(config, "w") as f:
            f.write("silent\nshow-error\nfail\n")
            f.write(f'data-binary = "@{body_file}"\n')
            for header in headers:
                f.write('header = "%s"\n' % header.replace("\\", "\\\\").replace('"', '\\"'))
            for _ in range(calls):
                f.write(f'url = "{endpoint}"\noutput = "/dev/null"\n')
        started = time.perf_counter()
        subprocess.run(["curl", "--config", config], check=True)
        return calls / (time.perf_counter() - started)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench", help="path of the webservice_bench program")
    parser.add_argument("--seconds", type=float, default=2.0, help="how long the client runs; curl makes as many calls")
    args = parser.parse_args()

    sim, endpoint = start_simulator()
    try:
        client_rate, iterations = run_client(args.bench, endpoint, args.seconds)
        client_connections = connections(endpoint, "GetSeqNO")
        request = get(base_of(endpoint) + "/_sim/request?n=-1&op=GetSeqNO")
        reset(endpoint)
        curl_rate = run_curl(endpoint, request, iterations)
        curl_connections = connections(endpoint, "GetSeqNO")
    finally:
        try:
            urllib.request.urlopen(urllib.request.Request(base_of(endpoint) + "/_sim/shutdown", data=b""),
                                   timeout=10).read()
        except OSError:
            pass
        sim.wait(timeout=30)

    print(f"client: {client_rate:9.1f} calls/s ({iterations} calls, {client_connections} connection(s))")
    print(f"curl:   {curl_rate:9.1f} calls/s ({iterations} calls, {curl_connections} connection(s))")
    print(f"ratio client/curl: {client_rate / curl_rate:.2f}")


if __name__ == "__main__":
    main()

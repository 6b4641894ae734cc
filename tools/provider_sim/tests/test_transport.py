"""The HTTP side: persistent connections, framing, recorded bytes, fault and delay switches,
the control page, starting and stopping."""

import json
import socket
import subprocess
import sys
import unittest

from sim_harness import SCRIPT, SOAP_ENV, Simulator, SimulatorTest, envelope, soap_request

SEQ = envelope("GetSeqNO")


class Connections(SimulatorTest):
    def test_one_connection_carries_many_calls(self):
        conn = self.sim.connect()
        for _ in range(5):
            reply = self.sim.call("GetSeqNO", conn=conn)
            self.assertEqual(reply.status, 200)
            self.assertEqual(reply.header("Connection"), "keep-alive")
        conn.close()
        self.assertEqual({c["connection"] for c in self.sim.status()["calls"]}, {self.sim.status()["calls"][0]["connection"]})

    def test_switch_changed_meanwhile_applies_to_an_idle_connection(self):
        conn = self.sim.connect()
        self.assertEqual(self.sim.call("GetSeqNO", conn=conn).status, 200)
        self.sim.control(fault="soap")
        self.assertEqual(self.sim.call("GetSeqNO", conn=conn).status, 500)
        self.sim.reset()
        self.assertEqual(self.sim.call("GetSeqNO", conn=conn).status, 200)
        conn.close()

    def test_request_bytes_are_recorded_exactly(self):
        request = soap_request(self.sim.host_port, self.sim.path, "GetHostName",
                               envelope("GetHostName", "<mobile>13800138000</mobile>"))
        conn = self.sim.connect()
        conn.exchange(request)
        conn.exchange(soap_request(self.sim.host_port, self.sim.path, "GetSeqNO", SEQ))
        conn.close()
        self.assertEqual(self.sim.get("/_sim/request?op=GetHostName").body, request)
        self.assertEqual(self.sim.get("/_sim/request?n=0").body, request)
        self.assertEqual(self.sim.get("/_sim/request?n=5").status, 404)

    def test_request_sent_in_small_pieces_is_read_whole(self):
        request = soap_request(self.sim.host_port, self.sim.path, "GetSeqNO", SEQ)
        conn = self.sim.connect()
        for start in range(0, len(request), 7):
            conn.send(request[start:start + 7])
        self.assertEqual(conn.read_reply().status, 200)
        conn.close()

    def test_connection_header_switch(self):
        cases = (("keep-alive", "keep-alive", False), ("none", None, False), ("close", "close", True))
        for setting, header, closes in cases:
            with self.subTest(setting):
                self.sim.control(connection=setting)
                conn = self.sim.connect()
                reply = self.sim.call("GetSeqNO", conn=conn)
                self.assertEqual(reply.header("Connection"), header)
                if closes:
                    self.assertTrue(conn.at_eof())
                else:
                    self.assertEqual(self.sim.call("GetSeqNO", conn=conn).status, 200)
                conn.close()

    def test_client_asking_to_close_is_answered_then_closed(self):
        conn = self.sim.connect()
        request = soap_request(self.sim.host_port, self.sim.path, "GetSeqNO", SEQ)
        request = request.replace(b"Accept:", b"Connection: close\r\nAccept:")
        reply = conn.exchange(request)
        self.assertEqual((reply.status, reply.header("Connection")), (200, "close"))
        self.assertTrue(conn.at_eof())
        conn.close()

    def test_drop_after_response_closes_silently(self):
        self.sim.control(drop_after_response=True)
        conn = self.sim.connect()
        reply = self.sim.call("GetSeqNO", conn=conn)
        self.assertEqual(reply.header("Connection"), "keep-alive")
        self.assertTrue(conn.at_eof())
        conn.close()


class Framing(SimulatorTest):
    def test_every_framing_carries_the_same_answer(self):
        self.sim.control(fixed_code="1")
        expected = self.sim.call("GetMobileStyle").body
        for framing, chunk_size, trailer in (("chunked", 100, False), ("chunked", 1, True), ("close", 1024, False)):
            with self.subTest(framing=framing, chunk_size=chunk_size):
                self.sim.control(framing=framing, chunk_size=chunk_size, trailer=trailer)
                conn = self.sim.connect()
                reply = self.sim.call("GetMobileStyle", conn=conn)
                self.assertEqual(reply.body, expected)
                self.assertIsNone(reply.header("Content-Length"))
                if framing == "chunked":
                    self.assertEqual(reply.header("Transfer-Encoding"), "chunked")
                    self.assertEqual(self.sim.call("GetSeqNO", conn=conn).status, 200)
                else:
                    self.assertEqual(reply.header("Connection"), "close")
                conn.close()

    def test_chunked_request_body_is_accepted(self):
        head = (f"POST {self.sim.path} HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                "Content-Type: text/xml; charset=utf-8\r\nSOAPAction: \"http://tempuri.org/GetSeqNO\"\r\n\r\n")
        body = b"".join(b"%x\r\n%s\r\n" % (len(SEQ[i:i + 50]), SEQ[i:i + 50]) for i in range(0, len(SEQ), 50))
        conn = self.sim.connect()
        reply = conn.exchange(head.encode() + body + b"0\r\n\r\n")
        self.assertEqual(reply.status, 200)
        conn.close()


class Faults(SimulatorTest):
    def test_fault_kinds(self):
        for fault in ("soap", "html500", "status:404", "status:503", "status:202", "wrong_response", "malformed"):
            with self.subTest(fault):
                self.sim.control(fault=fault)
                reply = self.sim.call("GetSeqNO")
                if fault == "soap":
                    self.assertEqual(reply.status, 500)
                    fault_elem = reply.xml().find(f".//{{{SOAP_ENV}}}Fault")
                    self.assertEqual(fault_elem.find("faultcode").text, "soap:Server")
                    self.assertTrue(fault_elem.find("faultstring").text)
                elif fault == "html500":
                    self.assertEqual(reply.status, 500)
                    self.assertTrue(reply.header("Content-Type").startswith("text/html"))
                    self.assertIn(b"<html>", reply.body)
                elif fault.startswith("status:"):
                    self.assertEqual(reply.status, int(fault[7:]))
                    if fault == "status:202":
                        self.assertEqual(reply.body, b"")
                elif fault == "wrong_response":
                    self.assertIsNotNone(reply.xml().find(".//{http://tempuri.org/}EncryptResponse"))
                else:
                    self.assertEqual(reply.status, 200)
                    self.assertRaises(Exception, reply.xml)

    def test_close_without_answer(self):
        self.sim.control(fault="close")
        conn = self.sim.connect()
        conn.send(soap_request(self.sim.host_port, self.sim.path, "GetSeqNO", SEQ))
        self.assertTrue(conn.at_eof())
        conn.close()

    def test_close_in_the_middle_of_the_body(self):
        for framing in ("length", "chunked"):
            with self.subTest(framing):
                self.sim.control(fault="close_mid_body", framing=framing)
                conn = self.sim.connect()
                reply = self.sim.call("GetMobileStyle", conn=conn)
                self.assertEqual(reply.status, 200)
                self.assertFalse(reply.complete)
                self.assertTrue(conn.at_eof())
                conn.close()

    def test_redirect_leads_to_a_working_endpoint(self):
        self.sim.control(fault="redirect")
        reply = self.sim.call("GetSeqNO")
        self.assertEqual(reply.status, 307)
        location = reply.header("Location")
        self.assertTrue(location.startswith(self.sim.base + "/"))
        path = location[len(self.sim.base):]
        conn = self.sim.connect()
        moved = conn.exchange(soap_request(self.sim.host_port, path, "GetSeqNO", SEQ))
        self.assertEqual(moved.status, 200)
        conn.close()

    def test_fault_can_be_limited_by_operation_and_count(self):
        self.sim.control(fault="soap", fault_ops=["GetSeqNO"], fault_after=1, fault_times=2)
        statuses = [self.sim.call(op).status for op in
                    ("GetSeqNO", "GetSendMode", "GetSeqNO", "GetSeqNO", "GetSeqNO", "GetSendMode")]
        self.assertEqual(statuses, [200, 200, 500, 500, 200, 200])

    def test_faulted_call_is_recorded_and_not_acted_on(self):
        self.sim.control(fault="soap")
        self.sim.call("SendConfirmCode", "<mobile>13800138000</mobile>")
        self.assertIsNone(self.sim.sms_code("13800138000"))
        self.assertEqual(self.sim.status()["calls"][-1]["note"], "fault Server")

    def test_delay_holds_the_answer_back(self):
        self.sim.control(delay_ms=400)
        conn = self.sim.connect()
        conn.send(soap_request(self.sim.host_port, self.sim.path, "GetSeqNO", SEQ))
        conn.sock.settimeout(0.05)
        self.assertRaises(socket.timeout, conn.sock.recv, 1)
        conn.sock.settimeout(20)
        self.assertEqual(conn.read_reply().status, 200)
        conn.close()

    def test_body_delay_still_gives_the_whole_answer(self):
        self.sim.control(body_delay_ms=50)
        reply = self.sim.call("GetMobileStyle")
        self.assertTrue(reply.body.endswith(b"</soap:Envelope>"))


class ControlPage(SimulatorTest):
    def test_bad_switches_are_refused_as_a_whole(self):
        for body in (b'{"fault": "explode"}', b'{"nothing": 1}', b'{"delay_ms": "x"}', b"[1]", b"{",
                     b'{"fault_ops": ["NoSuchOperation"]}', b'{"graph_mode": "3", "framing": "wavy"}'):
            with self.subTest(body):
                self.assertEqual(self.sim.post("/_sim/control", body).status, 400)
        self.assertEqual(json.loads(self.sim.get("/_sim/control").body)["graph_mode"], "1")

    def test_unknown_pages_are_not_found(self):
        self.assertEqual(self.sim.get("/nowhere").status, 404)
        self.assertEqual(self.sim.get("/_sim/nowhere").status, 404)


class StartAndStop(unittest.TestCase):
    def test_stops_cleanly_on_terminate(self):
        sim = Simulator("--set", "fault_after=2")
        self.assertEqual(sim.call("GetSeqNO").status, 200)
        self.assertEqual(sim.stop(), 0)

    def test_stops_when_its_input_ends(self):
        process = subprocess.Popen([sys.executable, "-B", SCRIPT, "--watch-stdin"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE)
        self.assertTrue(process.stdout.readline().startswith(b"MMSService at http://127.0.0.1:"))
        process.stdin.close()
        self.assertEqual(process.wait(20), 0)
        self.assertIn(b"provider_sim stopped", process.stdout.read())
        process.stdout.close()

    def test_bad_command_line_is_refused(self):
        result = subprocess.run([sys.executable, "-B", SCRIPT, "--set", "framing=wavy"], capture_output=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"framing", result.stderr)


if __name__ == "__main__":
    unittest.main()

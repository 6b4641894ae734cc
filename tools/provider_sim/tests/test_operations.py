"""Each operation of MMSService, asked over a real socket the way the suite's client asks."""

import base64
import unittest

from sim_harness import TNS, SimulatorTest, envelope

SENDER = "13800138000"
RECEIVER = "13900139000"
NIL = ' xsi:nil="1"/>'


def color_pic(sender=SENDER, coop=0, receiver=RECEIVER, password="", serial="", serial_no=None):
    def text(name, value):
        return f"<{name}{NIL}" if value is None else f"<{name}>{value}</{name}>"
    return (f"<arg>{text('strSender', sender)}<iCooperationID>{coop}</iCooperationID>"
            f"{text('strReciever', receiver)}{text('strPassword', password)}{text('strSerial', serial)}"
            f"{text('strSerialNO', serial_no)}</arg>")


def piece(content, begin, upload_id, style="JPEG", sender=SENDER, password="123456"):
    return (f"<file><szContent>{base64.b64encode(content).decode()}</szContent><smStyle>{style}</smStyle>"
            f"<strSender>{sender}</strSender><strPassword>{password}</strPassword>"
            f"<beginPos>{begin}</beginPos><ID>{upload_id}</ID></file>")


class ModesAndModels(SimulatorTest):
    args = ("--graph-mode", "2", "--audio-mode", "4")

    def test_mode_queries_answer_the_configured_modes(self):
        for operation, mode in (("GetGraphSendMode", "2"), ("GetAudioSendMode", "4"), ("GetSendMode", "1")):
            with self.subTest(operation):
                reply = self.sim.call(operation)
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.header("Content-Type"), "text/xml; charset=utf-8")
                self.assertEqual(reply.tag_result(operation), (True, mode))

    def test_mode_switch_applies_to_the_next_call(self):
        self.sim.control(graph_mode="5")
        self.assertEqual(self.sim.call("GetGraphSendMode").tag_result("GetGraphSendMode"), (True, "5"))
        self.sim.reset()
        self.assertEqual(self.sim.call("GetGraphSendMode").tag_result("GetGraphSendMode"), (True, "2"))

    def test_phone_models_are_real_screens_of_many_makers(self):
        result = self.sim.call("GetMobileStyle").result("GetMobileStyle")
        models = []
        for item in result:
            self.assertEqual(item.tag, f"{{{TNS}}}tagMobileStyle")
            self.assertEqual([c.tag.split("}")[1] for c in item], ["manuf", "name", "mediaType", "width", "height"])
            models.append({c.tag.split("}")[1]: c.text for c in item})
        self.assertGreaterEqual(len(models), 30)
        self.assertGreaterEqual(len({m["manuf"] for m in models}), 6)
        self.assertIn({"manuf": "诺基亚", "name": "6600", "mediaType": "JPEG;GIF;PNG", "width": "176",
                       "height": "208"}, models)
        for model in models:
            self.assertGreater(int(model["width"]), 0)
            self.assertGreater(int(model["height"]), 0)

    def test_sequence_numbers_are_fresh(self):
        numbers = [self.sim.call("GetSeqNO").result("GetSeqNO").text for _ in range(3)]
        self.assertEqual(len(set(numbers)), 3)
        self.assertTrue(all(n.isdigit() for n in numbers))


class ConfirmationCodes(SimulatorTest):
    def test_code_sent_by_sms_is_checked_for_its_own_number_only(self):
        self.assertEqual(self.sim.call("SendConfirmCode", f"<mobile>{SENDER}</mobile>")
                         .tag_result("SendConfirmCode")[0], True)
        code = self.sim.sms_code(SENDER)
        self.assertRegex(code, r"^[0-9]{6}$")
        self.assertIn(f"SMS to {SENDER}: 您的确认码是{code}", self.sim.log())
        cases = ((SENDER, code, True), (SENDER, "000000" if code != "000000" else "111111", False),
                 (RECEIVER, code, False), (SENDER, "", False))
        for mobile, password, expected in cases:
            with self.subTest(mobile=mobile, password=password):
                inner = f"<mobil>{mobile}</mobil><password>{password}</password>"
                self.assertEqual(self.sim.call("CheckUser2", inner).tag_result("CheckUser2")[0], expected)
                self.assertEqual(self.sim.call("CheckUser", inner).result("CheckUser").text,
                                 "true" if expected else "false")

    def test_a_new_code_replaces_the_last(self):
        self.sim.control(fixed_code="111111")
        self.sim.call("SendConfirmCode", f"<mobile>{SENDER}</mobile>")
        self.sim.control(fixed_code="222222")
        self.sim.call("SendConfirmCode", f"<mobile>{SENDER}</mobile>")
        old = self.sim.call("CheckUser2", f"<mobil>{SENDER}</mobil><password>111111</password>")
        new = self.sim.call("CheckUser2", f"<mobil>{SENDER}</mobil><password>222222</password>")
        self.assertEqual((old.tag_result("CheckUser2")[0], new.tag_result("CheckUser2")[0]), (False, True))
        self.assertEqual(self.sim.call("GetConfirmCode", f"<tempCode>{SENDER}</tempCode>")
                         .tag_result("GetConfirmCode"), (True, "222222"))

    def test_numbers_that_are_not_mobile_numbers_get_no_code(self):
        for mobile in ("12345", "", "1380013800"):
            with self.subTest(mobile=mobile):
                self.assertEqual(self.sim.call("SendConfirmCode", f"<mobile>{mobile}</mobile>")
                                 .tag_result("SendConfirmCode")[0], False)
        self.assertEqual(self.sim.call("SendConfirmCode", f"<mobile{NIL}").tag_result("SendConfirmCode")[0], False)

    def test_host_name_names_the_portal_for_served_numbers(self):
        self.assertEqual(self.sim.call("GetHostName", f"<mobile>{SENDER}</mobile>").tag_result("GetHostName"),
                         (True, self.sim.base))
        self.sim.control(unserved=[SENDER])
        self.assertEqual(self.sim.call("GetHostName", f"<mobile>{SENDER}</mobile>").tag_result("GetHostName"),
                         (False, ""))
        self.sim.control(unserved=[], portal_base="http://portal.example:8080")
        self.assertEqual(self.sim.call("GetHostName", f"<mobile>86{SENDER}</mobile>").tag_result("GetHostName"),
                         (True, "http://portal.example:8080"))

    def test_refuse_switch_turns_any_answer_into_a_refusal(self):
        self.sim.control(refuse=["GetHostName", "CheckUser"])
        self.assertEqual(self.sim.call("GetHostName", f"<mobile>{SENDER}</mobile>").tag_result("GetHostName"),
                         (False, ""))
        self.assertEqual(self.sim.call("CheckUser", "<mobil>1</mobil><password>2</password>")
                         .result("CheckUser").text, "false")


class Orders(SimulatorTest):
    args = ("--fixed-code", "654321")

    def upload(self, content=b"picture bytes"):
        reply = self.sim.call("AdvanceUpLoadFile", piece(content, 0, ""))
        ok, upload_id = reply.tag_result("AdvanceUpLoadFile")
        self.assertTrue(ok)
        return upload_id

    def orders(self):
        lines = self.sim.get("/_sim/orders").body.decode().splitlines()
        return [line.split("\t") for line in lines]

    def test_confirmed_order_returns_the_download_code(self):
        self.sim.call("SendConfirmCode", f"<mobile>{SENDER}</mobile>")
        upload_id = self.upload()
        reply = self.sim.call("SendColorPic", color_pic(coop=7, password="654321", serial=upload_id, serial_no=""))
        ok, code = reply.tag_result("SendColorPic")
        self.assertTrue(ok)
        self.assertRegex(code, r"^[0-9]{6}$")
        self.assertEqual(self.orders(), [["SendColorPic", "1", code, SENDER, "7", RECEIVER, "654321",
                                          upload_id, "", ""]])
        self.assertIn(f"download code {code}", self.sim.log())

    def test_orders_are_refused_without_upload_code_or_sequence(self):
        self.sim.call("SendConfirmCode", f"<mobile>{SENDER}</mobile>")
        upload_id = self.upload()
        seq = self.sim.call("GetSeqNO").result("GetSeqNO").text
        cases = (
            ("SendColorPic", color_pic(password="654321", serial="F999"), False),
            ("SendColorPic", color_pic(password="000000", serial=upload_id), False),
            ("SendColorPic", color_pic(receiver=None, password="654321", serial=upload_id), False),
            ("SendColorPicSSO", color_pic(serial=upload_id, serial_no=None), False),
            ("SendColorPicSSO", color_pic(serial=upload_id, serial_no="1"), False),
            ("SendColorPicSSO", color_pic(serial=upload_id, serial_no=seq), True),
            ("SendColorPicHX", color_pic(serial=upload_id, serial_no=seq), True),
            ("SendColorPicMMS", color_pic(serial=upload_id, serial_no=seq), True),
        )
        for operation, arg, accepted in cases:
            with self.subTest(operation=operation, arg=arg):
                self.assertEqual(self.sim.call(operation, arg).tag_result(operation)[0], accepted)
        self.assertEqual([o[1] for o in self.orders()], ["1" if c[2] else "0" for c in cases])

    def test_nil_serial_number_is_recorded_apart_from_an_empty_one(self):
        self.sim.control(check_orders=False)
        self.sim.call("SendColorPicSSO", color_pic(serial_no=None))
        self.sim.call("SendColorPicSSO", color_pic(serial_no=""))
        self.assertEqual([o[8] for o in self.orders()], ["!", ""])

    def test_unused_operations_answer_sensibly(self):
        secret = self.sim.call("Encrypt", "<str>中文 &amp; text</str><direct>0</direct>").result("Encrypt").text
        clear = self.sim.call("Encrypt", f"<str>{secret}</str><direct>1</direct>").result("Encrypt").text
        self.assertEqual(clear, "中文 & text")
        ok, upload_id = self.sim.call("UpLoadFile", "<file><szContent>AAEC</szContent><smStyle>PNG</smStyle>"
                                      f"<strSender>{SENDER}</strSender><strPassword/></file>").tag_result("UpLoadFile")
        self.assertTrue(ok)
        self.assertEqual(self.sim.get(f"/_sim/upload?id={upload_id}").body, b"\x00\x01\x02")
        mix = (f"<head><strSender>{SENDER}</strSender><iCooperationID>3</iCooperationID>"
               f"<strReciever>{RECEIVER}</strReciever><strPassword>1</strPassword><strMobileID>6600</strMobileID>"
               "</head><content><tagMix_Send_Content><strContent>hi</strContent><iFrame>1</iFrame>"
               "<smStyle>TEXT</smStyle></tagMix_Send_Content></content>")
        self.assertTrue(self.sim.call("SendMix", mix).tag_result("SendMix")[0])
        self.assertFalse(self.sim.call("SendMix", mix.split("<content>")[0] + "<content/>")
                         .tag_result("SendMix")[0])


class RequestChecks(SimulatorTest):
    def calls(self):
        return self.sim.status()["calls"]

    def test_contract_deviations_are_answered_but_noted(self):
        cases = (
            ("CheckUser2", "<password>1</password><mobil>2</mobil>", "out of order"),
            ("CheckUser2", "<mobil>2</mobil>", "CheckUser2/password is missing"),
            ("CheckUser2", '<mobil xmlns="">2</mobil><password>1</password>', "not in namespace"),
            ("GetHostName", "<mobile>1</mobile><extra/>", "unexpected element extra"),
        )
        for operation, inner, problem in cases:
            with self.subTest(inner=inner):
                self.assertEqual(self.sim.call(operation, inner).status, 200)
                self.assertIn(problem, "; ".join(self.calls()[-1]["problems"]))
        self.sim.call("CheckUser2", "<mobil>2</mobil><password>1</password>")
        self.assertEqual(self.calls()[-1]["problems"], [])

    def test_unreadable_requests_get_a_client_fault(self):
        cases = (
            ("AdvanceUpLoadFile", envelope("AdvanceUpLoadFile", piece(b"x", 0, "").replace("eA==", "e*A="))),
            ("AdvanceUpLoadFile", envelope("AdvanceUpLoadFile", piece(b"x", 0, "", style="BMP"))),
            ("AdvanceUpLoadFile", envelope("AdvanceUpLoadFile", piece(b"x", 0, "").replace(
                "<beginPos>0<", "<beginPos>zero<"))),
            ("GetSeqNO", envelope("GetHostName")),
            ("GetSeqNO", b"<soap:Envelope"),
            ("Unknown", envelope("Unknown")),
        )
        for operation, body in cases:
            with self.subTest(body=body):
                reply = self.sim.call(operation, body=body)
                self.assertEqual(reply.status, 500)
                fault = reply.xml().find(".//{http://schemas.xmlsoap.org/soap/envelope/}Fault")
                self.assertEqual(fault.find("faultcode").text, "soap:Client")

    def test_other_content_types_are_not_served(self):
        conn = self.sim.connect()
        body = envelope("GetSeqNO")
        conn.send(f"POST {self.sim.path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/soap+xml\r\n"
                  f"SOAPAction: \"{TNS}GetSeqNO\"\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
        self.assertEqual(conn.read_reply().status, 415)
        conn.close()

    def test_service_description_lists_every_operation(self):
        import xml.etree.ElementTree as ET
        reply = self.sim.get(self.sim.path + "?WSDL")
        self.assertEqual(reply.status, 200)
        root = ET.fromstring(reply.body)
        ns = {"wsdl": "http://schemas.xmlsoap.org/wsdl/", "soap": "http://schemas.xmlsoap.org/wsdl/soap/"}
        actions = [op.get("soapAction") for op in root.iterfind(".//soap:operation", ns)]
        self.assertEqual(len(actions), 18)
        self.assertIn("http://tempuri.org/GetSeqNO", actions)
        self.assertEqual(root.find(".//soap:address", ns).get("location"), self.sim.endpoint)


if __name__ == "__main__":
    unittest.main()

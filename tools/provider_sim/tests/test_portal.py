"""The operator portal, walked the way the send window walks it: fixed text markers only."""

import struct
import unittest
import zlib
from urllib.parse import quote

from sim_harness import SimulatorTest
from test_operations import RECEIVER, SENDER, color_pic

CLOSING = '">'


def between(text, marker, end):
    """The text between marker and the next end after it, or None when either is missing."""
    start = text.find(marker)
    if start < 0:
        return None
    start += len(marker)
    stop = text.find(end, start)
    return None if stop < 0 else text[start:stop]


def page_text(reply):
    # The window reads a page line by line and joins the lines without separators.
    return "".join(reply.body.decode("utf-8").splitlines())


def read_png(data):
    """(width, height, pixel bytes) of an 8-bit RGB PNG, checking every chunk's CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        assert struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0] == zlib.crc32(kind + payload)
        chunks[kind] = chunks.get(kind, b"") + payload
        pos += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 2)
    return width, height, zlib.decompress(chunks[b"IDAT"])


class PortalFlow(SimulatorTest):
    args = ("--fixed-portal-code", "778899")

    def pre_order(self, sender=SENDER, seq=None):
        ok, base = self.sim.call("GetHostName", f"<mobile>{sender}</mobile>").tag_result("GetHostName")
        self.assertTrue(ok)
        seq = seq or self.sim.call("GetSeqNO").result("GetSeqNO").text
        back = quote("http://10.0.0.1:8001/bkurl", safe="")
        query = (f"&ICPCode=801234&ActionID=10&ICPCode=801234&ICPServID=DI&msisdn={sender}&BackURL={back}"
                 f"&ItemID=DIY&SeqNo={seq}&DeliverURL={quote('http://provider/cooperation/diy_insert_linkID.asp', safe='')}")
        reply = self.sim.get(f"{base[len(self.sim.base):]}/pressoorder?msisdn={sender}{query}")
        return base, seq, reply

    def sign_on(self, url, code, image_code):
        return page_text(self.sim.get(f"{url[len(self.sim.base):]}&password={code}&imgCode={image_code}"))

    def image_code(self):
        text = page_text(self.sim.get("/myhttputils"))
        found = between(text, "image_code:", "l")
        return found.strip() if found is not None else ""

    def test_whole_flow_with_one_refusal(self):
        base, seq, reply = self.pre_order()
        self.assertEqual(reply.status, 200)
        text = page_text(reply)
        action = between(text, 'action="', CLOSING)
        self.assertIsNotNone(action)
        sign_on_url = f"{self.sim.base}{action}&MSISDN={SENDER}&needSend2Self=true"
        self.assertEqual(self.sim.sms_code(SENDER, "portal"), "778899")
        self.assertIn(f"SMS to {SENDER}: ", self.sim.log())

        image = between(text, "/generateVerifyImg?.pa=", CLOSING)
        picture = self.sim.get(f"/generateVerifyImg?.pa={image.strip()}")
        self.assertEqual((picture.status, picture.header("Content-Type")), (200, "image/png"))
        width, height, pixels = read_png(picture.body)
        self.assertEqual(len(pixels), height * (1 + 3 * width))
        code = self.image_code()
        self.assertRegex(code, r"^[0-9]{4}$")

        refused = self.sign_on(sign_on_url, "000000", code)
        self.assertGreater(refused.find("<title>服务信息"), 0)
        self.assertLess(refused.find("&ResultID="), 0)
        action = between(refused, 'action="', CLOSING)
        sign_on_url = f"{base}{action}&MSISDN={SENDER}&needSend2Friend=true&strFriendMSISDN={RECEIVER}"

        accepted = self.sign_on(sign_on_url, "778899", code)
        self.assertLess(accepted.find("<title>服务信息"), 0)
        self.assertGreater(accepted.find("&ResultID="), 0)
        row = self.sim.get("/_sim/portal").body.decode().split("\t")
        self.assertEqual(row[1:4] + row[5:], [SENDER, seq, "778899", "1", "1", "2", RECEIVER + "\n"])
        self.assertEqual([c["problems"] for c in self.sim.status()["calls"] if c["name"] == "pressoorder"], [[]])

        upload = self.sim.call("AdvanceUpLoadFile", "<file><szContent>AQI=</szContent><smStyle>JPEG</smStyle>"
                               f"<strSender>{SENDER}</strSender><strPassword>778899</strPassword><beginPos>0</beginPos>"
                               "<ID></ID></file>").tag_result("AdvanceUpLoadFile")[1]
        order = self.sim.call("SendColorPicHX", color_pic(password="778899", serial=upload, serial_no=seq))
        self.assertTrue(order.tag_result("SendColorPicHX")[0])

    def test_sign_on_is_refused_for_a_wrong_number_or_image_code(self):
        _, _, reply = self.pre_order()
        action = between(page_text(reply), 'action="', CLOSING)
        self.sim.get(f"/generateVerifyImg?.pa={between(page_text(reply), '.pa=', CLOSING)}")
        code = self.image_code()
        cases = ((SENDER, "778899", "", False), (SENDER, "778899", "x" + code, False),
                 (RECEIVER, "778899", code, False), (SENDER, "778899", code, True))
        for number, password, image_code, accepted in cases:
            with self.subTest(number=number, image_code=image_code):
                url = f"{self.sim.base}{action}&MSISDN={number}&needSend2Self=true"
                page = self.sign_on(url, password, image_code)
                self.assertEqual(page.find("&ResultID=") > 0, accepted)
                self.assertEqual(page.find("<title>服务信息") > 0, not accepted)

    def test_page_switches_remove_their_markers(self):
        cases = (
            ({"portal_form_action": False}, "pressoorder", 'action="'),
            ({"portal_image_code": False}, "myhttputils", "image_code:"),
        )
        for switches, page, marker in cases:
            with self.subTest(switches):
                self.sim.reset()
                self.sim.control(**switches)
                if page == "pressoorder":
                    text = page_text(self.pre_order()[2])
                    self.assertIn("/generateVerifyImg?.pa=", text)
                else:
                    self.pre_order()
                    text = page_text(self.sim.get("/myhttputils"))
                self.assertNotIn(marker, text)

    def test_forced_sign_on_answers(self):
        _, _, reply = self.pre_order()
        url = f"{self.sim.base}{between(page_text(reply), 'action=' + chr(34), CLOSING)}&MSISDN={SENDER}"
        for verdict, title_at, result_id in (("accept", -1, True), ("refuse", "after", False),
                                             ("title_first", 0, False), ("unknown", -1, False)):
            with self.subTest(verdict):
                self.sim.control(portal_signon=verdict)
                page = self.sign_on(url, "wrong", "")
                position = page.find("<title>服务信息")
                self.assertTrue(position > 0 if title_at == "after" else position == title_at)
                self.assertEqual(page.find("&ResultID=") > 0, result_id)

    def test_bad_pre_orders_get_no_form(self):
        for sender in ("12345", ""):
            with self.subTest(sender=sender):
                reply = self.sim.get(f"/pressoorder?msisdn={sender}&SeqNo=1")
                self.assertIsNone(between(page_text(reply), 'action="', CLOSING))
        self.assertIsNone(self.sim.sms_code(SENDER, "portal"))
        self.assertEqual(self.sim.get("/generateVerifyImg?.pa=nothing").status, 404)

    def test_portal_fault_closes_the_chosen_page_only(self):
        self.sim.control(portal_fault="close", portal_fault_pages=["pressoorder"])
        conn = self.sim.connect()
        conn.send(f"GET /pressoorder?msisdn={SENDER}&SeqNo=1 HTTP/1.1\r\nHost: x\r\n\r\n".encode())
        self.assertTrue(conn.at_eof())
        conn.close()
        self.assertEqual(self.sim.get("/myhttputils").status, 200)
        self.sim.control(portal_fault="html500", portal_fault_pages=[])
        self.assertEqual(self.sim.get("/myhttputils").status, 500)


if __name__ == "__main__":
    unittest.main()

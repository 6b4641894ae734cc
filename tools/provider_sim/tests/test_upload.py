"""Pieces of an upload are put together only when each follows on from the last."""

import os
import tempfile
import unittest

from sim_harness import SimulatorTest
from test_operations import piece


class PieceAssembly(SimulatorTest):
    def send(self, content, begin, upload_id, **kw):
        return self.sim.call("AdvanceUpLoadFile", piece(content, begin, upload_id, **kw)).tag_result(
            "AdvanceUpLoadFile")

    def kept(self, upload_id):
        reply = self.sim.get(f"/_sim/upload?id={upload_id}")
        return reply.body if reply.status == 200 else None

    def test_pieces_in_order_make_the_whole_file(self):
        data = bytes(range(256)) * 10  # 2560 bytes in pieces of 1024, 1024 and 512
        conn = self.sim.connect()
        ok, upload_id = self.sim.call("AdvanceUpLoadFile", piece(data[:1024], 0, ""), conn=conn) \
            .tag_result("AdvanceUpLoadFile")
        self.assertTrue(ok)
        self.assertTrue(upload_id)
        for begin in (1024, 2048):
            reply = self.sim.call("AdvanceUpLoadFile", piece(data[begin:begin + 1024], begin, upload_id), conn=conn)
            self.assertEqual(reply.tag_result("AdvanceUpLoadFile"), (True, upload_id))
        conn.close()
        self.assertEqual(self.kept(upload_id), data)
        self.assertEqual(self.sim.get("/_sim/uploads").body.decode().split("\t")[:4],
                         [upload_id, "2560", "JPEG", "3"])

    def test_pieces_that_do_not_follow_on_are_refused_and_change_nothing(self):
        ok, upload_id = self.send(b"abcd", 0, "")
        cases = (
            (b"zz", 3, upload_id),  # overlaps
            (b"zz", 5, upload_id),  # leaves a gap
            (b"zz", 0, upload_id),  # starts again
            (b"zz", 4, "F000000XYZ"),  # unknown upload
            (b"zz", 4, ""),  # a later piece without identifier
        )
        for content, begin, given_id in cases:
            with self.subTest(begin=begin, upload_id=given_id):
                self.assertFalse(self.send(content, begin, given_id)[0])
        self.assertFalse(self.send(b"zz", 4, upload_id, style="GIF")[0])
        self.assertFalse(self.send(b"zz", 4, upload_id, sender="13900139000")[0])
        self.assertEqual(self.kept(upload_id), b"abcd")
        self.assertEqual(self.send(b"ef", 4, upload_id), (True, upload_id))
        self.assertEqual(self.kept(upload_id), b"abcdef")

    def test_each_first_piece_starts_its_own_upload(self):
        first = self.send(b"one", 0, "")[1]
        second = self.send(b"two", 0, "")[1]
        self.assertNotEqual(first, second)
        self.assertEqual((self.kept(first), self.kept(second)), (b"one", b"two"))


class UploadFolder(SimulatorTest):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.args = ("--upload-dir", cls.folder.name)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.folder.cleanup()

    def test_uploads_are_written_with_the_extension_of_their_kind(self):
        ok, upload_id = self.sim.call("AdvanceUpLoadFile", piece(b"#!AMR\n", 0, "", style="ARM")) \
            .tag_result("AdvanceUpLoadFile")
        self.sim.call("AdvanceUpLoadFile", piece(b"frames", 6, upload_id, style="ARM"))
        with open(os.path.join(self.folder.name, upload_id + ".amr"), "rb") as handle:
            self.assertEqual(handle.read(), b"#!AMR\nframes")


if __name__ == "__main__":
    unittest.main()

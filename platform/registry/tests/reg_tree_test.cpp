/*
 * Tests RegTree, the in-memory key tree, on its own: its text form and its case-insensitive
 * Create, Find and DeleteTree. Text tests either compare the exact serialized text or read keys
 * and values back after Parse. Every rejected text must give an error that names a line.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

namespace zelvora::platform {
namespace {

TEST(RegTreeText, ValuesWithSpecialBytesSurviveTheTextForm)
{
    // Each value is also appended to its value name, so names must carry backslashes, quotes, line
    // breaks, control bytes, a NUL and UTF-8 through the text too. The literal backslash-x text
    // must come back as written, not as an escape.
    const std::string awkward[] = {
        "C:\\dir\\",
        "say \"hi\"",
        "two\nlines\r\n",
        std::string("nul\0inside", 10),
        "\x7f\x01\t",
        "图形 文件",
        "\\x41 is not an escape here",
        "",
    };
    RegTree tree;
    auto& key = tree.Create(RegRoot::ClassesRoot, "a\\b");
    for (size_t i = 0; i < std::size(awkward); ++i)
        RegTree::SetValue(key, "v" + std::to_string(i) + awkward[i], awkward[i]);
    // The default value is set last and must stay last: values keep insertion order, and the
    // default is not moved to the front.
    RegTree::SetValue(key, "", "default");

    const auto parsed = RegTree::Parse(tree.Serialize());
    ASSERT_TRUE(parsed);
    // Looked up in a different case than it was created with.
    const auto* back = parsed->Find(RegRoot::ClassesRoot, "A\\B");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->values.size(), std::size(awkward) + 1);
    for (size_t i = 0; i < std::size(awkward); ++i) {
        EXPECT_EQ(back->values[i].first, "v" + std::to_string(i) + awkward[i]);
        EXPECT_EQ(back->values[i].second, awkward[i]);
    }
    EXPECT_EQ(back->values.back(), (std::pair<std::string, std::string>("", "default")));
    // Text to tree to text loses nothing, byte for byte.
    EXPECT_EQ(parsed->Serialize(), tree.Serialize());
}

TEST(RegTreeText, IsOneLinePerValueUnderItsKeyPath)
{
    RegTree tree;
    RegTree::SetValue(tree.Create(RegRoot::LocalMachine, "software\\zelvora"), "path", "/opt/zelvora/");
    RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, "Quillet.Send"), "", "Send Class");
    tree.Create(RegRoot::ClassesRoot, "Empty");
    // Creating "software\\zelvora" also creates "software", which appears as its own empty
    // section. Every section ends with a blank line, the empty name prints as @, and a key without
    // values is still written.
    EXPECT_EQ(tree.Serialize(),
        "ZELVORA REGISTRY 1\n\n"
        "[HKEY_LOCAL_MACHINE\\software]\n\n"
        "[HKEY_LOCAL_MACHINE\\software\\zelvora]\n"
        "\"path\"=\"/opt/zelvora/\"\n\n"
        "[HKEY_CLASSES_ROOT\\Quillet.Send]\n"
        "@=\"Send Class\"\n\n"
        "[HKEY_CLASSES_ROOT\\Empty]\n\n");
}

TEST(RegTreeText, AcceptsHandEditedForms)
{
    // Parse takes a UTF-8 byte-order mark, ';' comment lines, CRLF endings, HKLM/hkcr
    // abbreviations, blanks around '=', no header and no final newline.
    const auto tree = RegTree::Parse("\xEF\xBB\xBF; written by hand\r\n"
                                     "[HKLM\\Software\\Zelvora]\r\n"
                                     "  \"path\" = \"/opt/zelvora/\"  \r\n"
                                     "\r\n"
                                     "[hkcr\\x]\n"
                                     "@=\"d\"\n"
                                     "[HKEY_LOCAL_MACHINE\\software\\zelvora]\n"
                                     "\"ini\"=\"z.ini\"\n"
                                     "\"PATH\"=\"/later/\"");
    ASSERT_TRUE(tree);
    // Both sections name this key and are merged. The key keeps its first spelling, and "PATH"
    // replaces the value of "path" in place, at position 0 and with its first spelling.
    const auto* key = tree->Find(RegRoot::LocalMachine, "software\\zelvora");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, "Zelvora");
    ASSERT_EQ(key->values.size(), 2u);
    EXPECT_EQ(key->values[0], (std::pair<std::string, std::string>("path", "/later/")));
    EXPECT_EQ(key->values[1].second, "z.ini");
    ASSERT_NE(tree->Find(RegRoot::ClassesRoot, "X"), nullptr);
}

TEST(RegTreeText, RejectsMalformedText)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "value before any key", "\"a\"=\"b\"\n" },
        { "unknown root", "[HKEY_CURRENT_USER\\x]\n" },
        { "unclosed key line", "[HKLM\\x\n" },
        { "empty key name", "[HKLM\\a\\\\b]\n" },
        { "unterminated value", "[HKLM\\x]\n\"a\"=\"b\n" },
        { "unknown escape", "[HKLM\\x]\n\"a\"=\"\\n\"\n" },
        { "short hex escape", "[HKLM\\x]\n\"a\"=\"\\x4\"\n" },
        { "dword value", "[HKLM\\x]\n\"a\"=dword:00000001\n" },
        { "missing equals", "[HKLM\\x]\n\"a\" \"b\"\n" },
        { "text after value", "[HKLM\\x]\n\"a\"=\"b\" junk\n" },
        { "bare word", "[HKLM\\x]\nhello\n" },
        { "NUL byte", std::string("[HKLM\\x]\n\"a\"=\"b\0\"\n", 18) },
        { "empty value name", "[HKLM\\x]\n\"\"=\"b\"\n" },
        { "header twice", "ZELVORA REGISTRY 1\nZELVORA REGISTRY 1\n" },
    };
    for (const auto& c : cases) {
        std::string error;
        // On failure Parse returns an empty result and fills the optional error text.
        EXPECT_FALSE(RegTree::Parse(c.text, &error)) << c.what;
        EXPECT_NE(error.find("line "), std::string::npos) << c.what;
    }
}

TEST(RegTreeEdit, FindCreateAndDeleteIgnoreCaseAndEmptyNames)
{
    RegTree tree;
    tree.Create(RegRoot::LocalMachine, "Software\\Zelvora\\Deep");
    // Doubled and trailing backslashes are ignored, so this Create returns the existing key, the
    // same object Find returns.
    EXPECT_EQ(&tree.Create(RegRoot::LocalMachine, "software\\\\ZELVORA\\"),
        tree.Find(RegRoot::LocalMachine, "SOFTWARE\\zelvora"));
    EXPECT_EQ(tree.Find(RegRoot::ClassesRoot, "software"), nullptr);
    // An empty path names the root itself, which DeleteTree refuses.
    EXPECT_FALSE(tree.DeleteTree(RegRoot::LocalMachine, ""));
    EXPECT_FALSE(tree.DeleteTree(RegRoot::LocalMachine, "software\\missing"));
    EXPECT_TRUE(tree.DeleteTree(RegRoot::LocalMachine, "SOFTWARE\\ZELVORA"));
    EXPECT_EQ(tree.Find(RegRoot::LocalMachine, "software\\zelvora\\deep"), nullptr);
    // The whole subtree under the deleted key goes, but its parent stays.
    EXPECT_NE(tree.Find(RegRoot::LocalMachine, "software"), nullptr);
}

} // namespace
} // namespace zelvora::platform

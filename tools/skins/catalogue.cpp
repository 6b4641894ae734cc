#include "tools/skins/catalogue.h"

#include "tools/skins/backgrounds.h"
#include "tools/skins/buttons.h"
#include "tools/skins/icons.h"

#include <sstream>
#include <utility>

namespace zelvora::skins {

namespace {

using PaintFn = std::function<void(QPainter&, QSize)>;

// Every icon is drawn at the size a window's large icon has.
const QSize kIconSize { 32, 32 };

// A button's pictures by state; 0 where a state shares another state's picture.
struct ButtonIds {
    int normal;
    int hover;
    int pressed;
};

class SetBuilder {
public:
    SetBuilder(std::string deliverable, std::string folder)
    {
        m_set.deliverable = std::move(deliverable);
        m_set.folder = std::move(folder);
    }

    void Add(int id, QSize size, Shaped shaped, std::string role, std::vector<Placement> at, PaintFn paint)
    {
        m_set.bitmaps.push_back({ id, size, shaped, std::move(role), std::move(at), std::move(paint), m_sizesFixed });
    }

    void Icon(int id, std::string role, PaintFn paint)
    {
        m_set.icons.push_back({ id, kIconSize, std::move(role), std::move(paint) });
    }

    // The entries added from now on have sizes that the layout fixes.
    void SizesFixed(bool fixed) { m_sizesFixed = fixed; }

    void Window(int id, QSize size, std::string role, PaintFn paint)
    {
        Add(id, size, Shaped::Yes, std::move(role), {}, std::move(paint));
    }

    void Button(ButtonIds ids, QSize size, const ButtonSpec& look, const std::string& role,
        const std::vector<Placement>& at)
    {
        const std::pair<int, ButtonState> states[] = { { ids.normal, ButtonState::Normal },
            { ids.hover, ButtonState::Hover }, { ids.pressed, ButtonState::Pressed } };
        for (const auto& entry : states) {
            // Plain names rather than a structured binding: clang before 16 cannot capture one.
            const int id = entry.first;
            const ButtonState state = entry.second;
            if (id == 0) {
                continue;
            }
            const char* name = state == ButtonState::Normal ? "normal" : state == ButtonState::Hover ? "hover" : "pressed";
            Add(id, size, Shaped::Yes, role + ", " + name, at,
                [look, state](QPainter& p, QSize s) { PaintButton(p, s, look, state); });
        }
    }

    SkinSet Take() { return std::move(m_set); }

private:
    SkinSet m_set;
    bool m_sizesFixed { false };
};

ButtonSpec Captioned(Tone tone, const QString& caption, int fontPx = 12, int radius = 5)
{
    ButtonSpec look;
    look.tone = tone;
    look.caption = caption;
    look.fontPx = fontPx;
    look.radius = radius;
    return look;
}

ButtonSpec Symbol(Tone tone, Glyph glyph, std::optional<Tone> hoverTone = std::nullopt)
{
    ButtonSpec look;
    look.tone = tone;
    look.shape = ButtonShape::Round;
    look.glyph = glyph;
    look.hoverTone = hoverTone;
    return look;
}

ButtonSpec Marked(Tone tone, Glyph glyph, const QString& caption)
{
    ButtonSpec look = Captioned(tone, caption, 12, 13);
    look.glyph = glyph;
    return look;
}

// The message dialog: the same ids in every deliverable that has it.
void AddMessageBox(SetBuilder& set)
{
    set.Window(172, { 210, 86 }, "message dialog background (text at (5,20)-(205,54))", PaintMessageBox);
    // Hover and pressed share one picture: the lighter one.
    set.Button({ 168, 169, 0 }, { 38, 22 }, Captioned(Tone::Teal, QStringLiteral("确定")),
        "message dialog OK (1)", { { 172, 41, 55 }, { 172, 86, 55 } });
    set.Button({ 170, 171, 0 }, { 38, 22 }, Captioned(Tone::Quiet, QStringLiteral("取消")),
        "message dialog Cancel (2)", { { 172, 135, 55 } });
}

struct ProgressIds {
    int background;
    int track;
    int block;
    int close;
};

// The progress dialog: bar at (8, 24), close button at (308, 0), text line at (8, 10).
void AddProgressWindow(SetBuilder& set, ProgressIds ids)
{
    set.Window(ids.background, { 324, 48 }, "progress dialog background", PaintProgressWindow);
    set.Add(ids.track, { 300, 14 }, Shaped::Yes, "progress bar background (49 blocks fit)",
        { { ids.background, 8, 24 } }, PaintProgressTrack);
    set.Add(ids.block, { 5, 10 }, Shaped::No, "progress bar block, drawn at (2 + i * 6, 2)",
        { { ids.background, 10, 26 } }, PaintProgressBlock);
    set.Button({ ids.close, 0, 0 }, { 16, 16 }, Symbol(Tone::Chrome, Glyph::Close),
        "progress dialog close, all four states", { { ids.background, 308, 0 } });
}

SkinSet PictureComposer()
{
    SetBuilder set("Tavolin", "picture_composer");
    set.Icon(128, "program icon: window CDIYMode2, drag icon", PaintPictureIcon);
    set.SizesFixed(true);
    set.Window(16050, { 625, 417 }, "main window CDIYMode2 (canvas (22,73)-(422,348), preview (444,131)-(591,295))",
        PaintComposerWindow);
    set.Button({ 16051, 16052, 16053 }, { 68, 25 }, Captioned(Tone::Teal, QStringLiteral("打开"), 13, 6),
        "Open button (1018)", { { 16050, 37, 354 } });
    set.Button({ 16054, 16055, 16056 }, { 68, 25 }, Captioned(Tone::Teal, QStringLiteral("保存"), 13, 6),
        "Save button (1017)", { { 16050, 114, 354 } });
    set.Button({ 16066, 16067, 16068 }, { 46, 25 }, Captioned(Tone::Quiet, QStringLiteral("抓屏"), 13, 6),
        "Capture button (1027)", { { 16050, 194, 354 } });
    ButtonSpec send = Captioned(Tone::Accent, QStringLiteral("发送到手机"), 16, 8);
    send.bold = true;
    set.Button({ 16057, 16058, 16059 }, { 122, 35 }, send, "Send to phone button (1019)", { { 16050, 459, 356 } });
    set.Button({ 16060, 16061, 16062 }, { 24, 24 }, Symbol(Tone::Chrome, Glyph::Close, Tone::Danger),
        "Close button (1020)", { { 16050, 590, 32 } });
    set.Button({ 16063, 16064, 16065 }, { 19, 19 }, Symbol(Tone::Chrome, Glyph::Minimise),
        "Minimise button (1025)", { { 16050, 572, 20 } });
    set.SizesFixed(false);
    AddMessageBox(set);
    return set.Take();
}

SkinSet Sender()
{
    SetBuilder set("Corvane", "sender");
    set.Icon(5, "send window and progress dialog icon", PaintPhoneIcon);
    set.Window(16017, { 250, 146 }, "send window background (notice at (14,75), 220 x 62)", PaintSendWindow);
    ButtonSpec send = Captioned(Tone::Accent, QStringLiteral("发送"), 13, 6);
    set.Button({ 16018, 16019, 16020 }, { 64, 24 }, send, "Send button (16000)", { { 16017, 162, 35 } });
    set.Button({ 16021, 16022, 16023 }, { 20, 20 }, Symbol(Tone::Chrome, Glyph::Close, Tone::Danger),
        "Close button (16004)", { { 16017, 225, 2 } });
    set.Button({ 16045, 16046, 16048 }, { 64, 24 }, Captioned(Tone::Teal, QStringLiteral("取回密码"), 12, 6),
        "Code request button (16007)", { { 16017, 172, 35 } });
    set.Button({ 16043, 16044, 16047 }, { 64, 24 }, Captioned(Tone::Quiet, QStringLiteral("返回"), 13, 6),
        "Back button (16012), never shown", { { 16017, 172, 35 } });
    set.Button({ 16037, 16038, 16039 }, { 64, 24 }, Captioned(Tone::Quiet, QStringLiteral("Button1"), 12, 6),
        "Button 16011, never shown", { { 16017, 172, 29 } });
    AddMessageBox(set);
    AddProgressWindow(set, { 16016, 16025, 16042, 16026 });
    return set.Take();
}

void AddRingtoneButtons(SetBuilder& set)
{
    set.Button({ 150, 151, 149 }, { 34, 24 }, Captioned(Tone::Teal, QStringLiteral("打开")),
        "Open button (1000)", { { 136, 0, 107 } });
    ButtonSpec send = Captioned(Tone::Accent, QStringLiteral("发送"), 13, 8);
    set.Button({ 160, 161, 138 }, { 42, 36 }, send, "Send button (1001)", { { 136, 312, 68 } });
    set.Button({ 157, 159, 158 }, { 42, 36 }, Captioned(Tone::Teal, QStringLiteral("保存"), 13, 8),
        "Save button (1003)", { { 136, 312, 111 } });
    set.Button({ 146, 147, 145 }, { 20, 20 }, Symbol(Tone::Chrome, Glyph::Close, Tone::Danger),
        "Exit button (1002)", { { 136, 298, 45 } });
    set.Button({ 182, 184, 183 }, { 16, 16 }, Symbol(Tone::Chrome, Glyph::Minimise),
        "Minimise button (1013)", { { 136, 280, 55 } });
    set.Button({ 152, 154, 153 }, { 24, 24 }, Symbol(Tone::Light, Glyph::Play, Tone::LightLit),
        "Play button (1004), play pictures", { { 136, 105, 137 } });
    set.Button({ 162, 164, 163 }, { 24, 24 }, Symbol(Tone::Light, Glyph::Stop, Tone::LightLit),
        "Play button (1004), stop pictures while playing", { { 136, 105, 137 } });
    set.Button({ 177, 179, 178 }, { 24, 24 }, Symbol(Tone::Light, Glyph::Pause, Tone::LightLit),
        "Pause button (1009)", { { 136, 130, 137 } });
    set.Button({ 137, 156, 155 }, { 64, 26 }, Marked(Tone::Quiet, Glyph::Record, QStringLiteral("录音")),
        "Record button (1005), start pictures", { { 136, 31, 145 } });
    set.Button({ 165, 167, 166 }, { 64, 26 }, Marked(Tone::Danger, Glyph::StopRecord, QStringLiteral("停止")),
        "Record button (1005), stop pictures while recording", { { 136, 31, 145 } });
}

SkinSet RingtoneComposer()
{
    SetBuilder set("Melodra", "ringtone_composer");
    set.Icon(128, "program icon: window CRingtoneMainDlg, drag icon", PaintNoteIcon);
    set.Window(136, { 364, 184 }, "main window CRingtoneMainDlg (media title in (88,60)-(238,72))",
        PaintRingtoneWindow);
    AddRingtoneButtons(set);
    set.Add(139, { 60, 16 }, Shaped::Yes, "time display (1006), kept hidden", { { 136, 210, 55 } }, PaintTimeDisplay);
    set.Add(148, { 250, 44 }, Shaped::Yes, "wave display (1008) background", { { 136, 41, 78 } }, PaintWaveScreen);
    set.Add(173, { 250, 10 }, Shaped::No, "position slider (1007) channel, stretched to the slider",
        { { 136, 41, 124 } }, PaintSliderChannel);
    set.Add(174, { 10, 10 }, Shaped::No, "position slider thumb, drawn at (thumb x, 0)", { { 136, 41, 124 } },
        PaintSliderThumb);
    set.Add(180, { 110, 20 }, Shaped::Yes, "volume bars (1011, 1012) background", { { 136, 163, 141 } },
        PaintVolumeTrack);
    set.Add(181, { 8, 10 }, Shaped::No, "volume bar thumb, drawn at (thumb x, 5), x in 9..96",
        { { 136, 172, 146 } }, PaintVolumeThumb);
    AddMessageBox(set);
    AddProgressWindow(set, { 140, 141, 142, 176 });
    return set.Take();
}

SkinSet Launcher()
{
    SetBuilder set("Quillet", "launcher");
    set.Icon(2000, "progress dialog icon", PaintDownloadIcon);
    AddProgressWindow(set, { 16016, 16025, 16042, 16026 });
    return set.Take();
}

SkinSet BrowserToolbar()
{
    SetBuilder set("Perchway", "browser_toolbar");
    set.Window(20004, { 178, 26 }, "hover toolbar background", PaintToolbar);
    set.Button({ 20003, 20002, 20001 }, { 70, 22 }, Captioned(Tone::Accent, QStringLiteral("发送到手机"), 12, 6),
        "send button (20001)", { { 20004, 8, 2 } });
    set.Button({ 20007, 20006, 20005 }, { 80, 22 }, Captioned(Tone::Teal, QStringLiteral("Zelvora主页"), 12, 6),
        "web button (20000)", { { 20004, 89, 2 } });
    return set.Take();
}

} // namespace

const std::vector<SkinSet>& Catalogue()
{
    static const std::vector<SkinSet> catalogue { PictureComposer(), Sender(), RingtoneComposer(), Launcher(),
        BrowserToolbar() };
    return catalogue;
}

std::string CatalogueMarkdown()
{
    std::ostringstream out;
    out << "# Skin catalogue\n\n"
        << "Generated by `zelvora-skins --catalogue`; do not edit by hand.\n\n"
        << "Every bitmap is a 24-bit BMP. Shaped pictures have the key colour magenta (255, 0, 255) at (0, 0)\n"
        << "and around their outline, never inside it; unshaped ones are drawn as plain rectangles over\n"
        << "another picture and contain no magenta. \"At\" is the top-left corner on a window picture.\n"
        << "A size marked \"fixed\" is the one the window layout prescribes; every other size was chosen\n"
        << "to fit the layout (the controls' places, the text the windows draw, the progress bar rule).\n"
        << "Icons are PNG files with an alpha channel, all 32 x 32, listed under each deliverable's bitmaps.\n";
    for (const SkinSet& set : Catalogue()) {
        out << "\n## " << set.deliverable << " (" << set.folder << "/skin)\n\n"
            << "| Id | Size | Shaped | Role | At |\n|---|---|---|---|---|\n";
        for (const SkinBitmap& b : set.bitmaps) {
            out << "| " << b.id << " | " << b.size.width() << " x " << b.size.height()
                << (b.sizeFixed ? " fixed" : " chosen") << " | "
                << (b.shaped == Shaped::Yes ? "yes" : "no") << " | " << b.role << " | ";
            for (size_t i = 0; i < b.placements.size(); ++i) {
                const Placement& at = b.placements[i];
                out << (i ? ", " : "") << at.windowId << " (" << at.x << ", " << at.y << ")";
            }
            out << " |\n";
        }
        if (!set.icons.empty()) {
            out << "\n| Icon | Size | Role |\n|---|---|---|\n";
            for (const SkinIcon& icon : set.icons) {
                out << "| " << icon.id << " | " << icon.size.width() << " x " << icon.size.height() << " | "
                    << icon.role << " |\n";
            }
        }
    }
    return out.str();
}

} // namespace zelvora::skins

#pragma once

// CDIYMode2: the picture composer's one window. A skinned, caption-less dialog of 625 x 417
// pixels with the canvas and preview, six bitmap buttons, the phone maker and model lists,
// two captions and the partner label. It wires the user's actions to the composer's logic
// (ComposerDocument, PhoneList) and paints; the rules live in the logic.

#include "picture_composer/command_line.h"
#include "picture_composer/composer_document.h"
#include "picture_composer/phone_list.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

class CTransferButton;
class CTransparentStatic2;
class QComboBox;

namespace zelvora::platform {
class IProcessLauncher;
class Registry;
}

namespace zelvora::picture_composer {

class IComposerDialogs;

// What the window needs from outside, passed in by the program (or a test).
struct ComposerServices {
    platform::IProcessLauncher& launcher;
    IComposerDialogs& dialogs;
    const platform::Registry& registry;
    // Asks the provider for its phone models; the real client unless a test replaces it.
    std::function<PhoneList(const std::string& endpoint)> fetchPhones = FetchPhoneList;
};

// The user's messages.
inline constexpr const char* kMsgUnsupportedFile = "文件格式不支持";
inline constexpr const char* kMsgSendNoPicture = "请先打开要进行发送的图形";
inline constexpr const char* kMsgSaveNoPicture = "请先打开要进行保存的图形";
inline constexpr const char* kMsgShellNotStarted = "无法启动发生送程序";
inline constexpr const char* kMsgSaveFailed = "图形保存失败";

class CDIYMode2 : public QDialog {
    Q_OBJECT

public:
    // Control ids of the window.
    enum ControlId : int {
        kIdSave = 1017,
        kIdOpen = 1018,
        kIdSend = 1019,
        kIdClose = 1020,
        kIdModels = 1021,
        kIdMakerCaption = 1022,
        kIdModelCaption = 1023,
        kIdMakers = 1024,
        kIdMinimise = 1025,
        kIdPartner = 1026,
        kIdCapture = 1027,
    };
    static constexpr int kSkinBitmap = 16050;
    static constexpr QSize kSkinSize { 625, 417 };

    // Builds the window in its start-up order: skin, controls, settings, phone lists, then
    // the start file of the command line (whose refusal is shown before the window).
    CDIYMode2(ComposerServices services, StartValues start, QWidget* parent = nullptr);
    ~CDIYMode2() override;

    QWidget* Control(int id) const;
    ComposerDocument& Document() { return m_document; }
    const PhoneList& Phones() const { return m_phones; }
    const std::string& WebServiceUrl() const { return m_webServiceUrl; }

    // Every picture source ends here: a refused file shows its message.
    bool OpenPicture(const std::string& path);

    // Paints the whole window into an off-screen image and copies it in one piece.
    void DrawComposer(QPainter& painter);

    void OnOpen();
    void OnSave();
    void OnSend();
    void OnCapture();
    void OnClose();
    void OnMinimise();
    void OnMakerChosen(int index);
    void OnModelChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void LoadSkin();
    void CreateControls();
    void ReadSettings();
    void FillPhoneLists();
    void LayoutPicture();
    void UpdateCursor(const QPoint& point);
    bool IsBody(const QPoint& point) const;
    CTransferButton* AddButton(int id, QPoint place, int normal, int hover, int pressed, const QString& tip);

    ComposerServices m_services;
    ComposerDocument m_document;
    PhoneList m_phones;
    std::string m_webServiceUrl;
    std::string m_partnerText;
    QImage m_skin;
    QImage m_canvasBuffer;
    QComboBox* m_makers { nullptr };
    QComboBox* m_models { nullptr };
    CTransparentStatic2* m_partner { nullptr };
};

} // namespace zelvora::picture_composer

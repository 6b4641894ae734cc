#pragma once

// The composer's working state without any window: the picture and where it came from, its
// canvas layout, the cooperation id, and the commands that take a picture in and hand the
// result out. The main window turns the results into the user's messages.

#include "picture_composer/canvas_model.h"
#include "picture_composer/picture_file.h"

#include <QImage>

#include <string>
#include <string_view>

namespace zelvora::platform {
class IProcessLauncher;
}

namespace zelvora::picture_composer {

class PhoneList;

enum class SendStatus { Started, NoPicture, ShellNotStarted };
enum class SaveStatus { Saved, NoPicture, CopyFailed };

class ComposerDocument {
public:
    ComposerDocument(platform::IProcessLauncher& launcher, std::string cooperationId);

    // Takes the picture when its name passes the extension test and it decodes; lays it out
    // afresh. A refused file leaves the current picture, path and layout as they were.
    bool OpenPicture(const std::string& path);
    // Why the last OpenPicture refused its file (None after a success).
    PictureError LastOpenError() const { return m_lastOpenError; }

    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    const std::string& PicturePath() const { return m_picturePath; }
    const std::string& CooperationId() const { return m_cooperationId; }
    CanvasModel& Canvas() { return m_canvas; }
    const CanvasModel& Canvas() const { return m_canvas; }

    // A model chosen in the list: without a picture nothing happens and nothing is kept.
    // Otherwise the output takes the model's size (unchanged when no record has the name)
    // and the picture is laid out again.
    void ChooseModel(const PhoneList& phones, std::string_view model);

    // The region under the crop frame at the output size.
    QImage RenderOutput() const;

    // Renders into the send file and starts the sending shell with it and the id.
    SendStatus Send();
    // Copies the source file byte for byte to the chosen name (".jpg" appended when it has
    // no extension). An existing file under the chosen name is replaced, which the user has
    // confirmed in the dialog; a name that only exists after ".jpg" was appended is never
    // replaced unasked. The target is never left half-written.
    SaveStatus Save(std::string_view chosenPath) const;

private:
    platform::IProcessLauncher& m_launcher;
    std::string m_cooperationId;
    QImage m_picture;
    std::string m_picturePath;
    CanvasModel m_canvas;
    PictureError m_lastOpenError { PictureError::None };
};

} // namespace zelvora::picture_composer

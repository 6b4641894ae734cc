/*
 * Holds the composer's picture and its canvas layout, and carries out opening, choosing a model,
 * sending and saving on them. OpenPicture decodes into m_picture and lays out the canvas.
 * RenderOutput and Send read the picture through the canvas's output source. Save copies the
 * original file instead of the rendered output.
 */
#include "picture_composer/composer_document.h"

#include "picture_composer/hand_off.h"
#include "picture_composer/phone_list.h"
#include "platform/process/process.h"
#include "platform/system/system.h"

namespace zelvora::picture_composer {

ComposerDocument::ComposerDocument(platform::IProcessLauncher& launcher, std::string cooperationId)
    : m_launcher(launcher)
    , m_cooperationId(std::move(cooperationId))
{
}

bool ComposerDocument::OpenPicture(const std::string& path)
{
    if (!IsPictureFileName(path)) {
        m_lastOpenError = PictureError::Unsupported;
        return false;
    }
    DecodedPicture decoded = DecodePicture(path);
    // The error is stored before the check, so a successful open resets LastOpenError to None.
    m_lastOpenError = decoded.error;
    if (decoded.error != PictureError::None)
        return false;
    m_picture = std::move(decoded.image);
    m_picturePath = path;
    m_canvas.Layout(m_picture.width(), m_picture.height());
    return true;
}

void ComposerDocument::ChooseModel(const PhoneList& phones, std::string_view model)
{
    if (!HasPicture())
        return;
    // The size is set before Layout because SetOutputSize only takes effect at the next Layout; a
    // model with no record keeps the current size.
    if (const std::optional<CSize> size = phones.OutputSizeFor(model))
        m_canvas.SetOutputSize(*size);
    m_canvas.Layout(m_picture.width(), m_picture.height());
}

QImage ComposerDocument::RenderOutput() const
{
    return picture_composer::RenderOutput(m_picture, m_canvas.OutputSource(), m_canvas.OutputSize());
}

SendStatus ComposerDocument::Send()
{
    if (!HasPicture())
        return SendStatus::NoPicture;
    const std::string sendFile = SendFilePath();
    // As before, the shell is started even when the file could not be written; it then finds
    // no file rather than the picture of an earlier send.
    WriteJpeg(RenderOutput(), sendFile);
    if (!m_launcher.Start(SendCommandLine(sendFile, m_cooperationId)))
        return SendStatus::ShellNotStarted;
    return SendStatus::Started;
}

SaveStatus ComposerDocument::Save(std::string_view chosenPath) const
{
    if (!HasPicture())
        return SaveStatus::NoPicture;
    const std::string target = SaveTargetPath(chosenPath);
    // Overwrite is allowed only for exactly the name the user confirmed. When SaveTargetPath
    // changed the name, for example by appending ".jpg", the copy fails instead of replacing a
    // file nobody confirmed.
    const platform::IfExists ifExists
        = target == chosenPath ? platform::IfExists::Overwrite : platform::IfExists::Fail;
    if (!platform::CopyFile(m_picturePath, target, ifExists))
        return SaveStatus::CopyFailed;
    return SaveStatus::Saved;
}

} // namespace zelvora::picture_composer

#pragma once

// The send window's states and which controls each enables and shows, as data the window
// applies after every change of state:
//
//     for (const ControlState& c : ControlsForState(state)) {
//         widget(c.id)->setEnabled(c.enabled);
//         widget(c.id)->setVisible(c.shown);
//     }
//
// Controls the table does not list (the notice 3000, the never-shown buttons 16006 and 16011)
// keep what the window gave them at creation.

#include <array>
#include <cstddef>

namespace zelvora::sender {

// Control ids of dialog template 16002.
enum class ControlId : int {
    LabelSender = 3001, // "发送手机"
    LabelCode = 3002, // "确认码"
    LabelReceiver = 3004, // "接收手机"
    Send = 16000, // "发送"
    ReceiverEdit = 16001,
    CodeEdit = 16002,
    SenderEdit = 16003,
    Close = 16004, // "关闭"
    StatusEdit = 16005,
    CodeRequest = 16007, // "取回密码"
    Back = 16012, // "IDC_BUTTONFIRST"
};

enum SendState : int {
    kStateEnterNumber = 0,
    kStateEnterCode = 1,
    kStateBusy = 2,
    kStateReserved = 3,
    kStateUploading = 4, // uploading and ordering
    kStateUploadEnded = 5,
};

struct ControlState {
    ControlId id;
    bool enabled { false };
    bool shown { false };
};

inline constexpr std::size_t kStateControlCount = 11;

// The controls of a state (0 to 5; any other value is treated as 5).
std::array<ControlState, kStateControlCount> ControlsForState(int state);

} // namespace zelvora::sender

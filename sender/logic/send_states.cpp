#include "sender/logic/send_states.h"

namespace zelvora::sender {

std::array<ControlState, kStateControlCount> ControlsForState(int state)
{
    using enum ControlId;
    if (state == kStateEnterNumber) {
        return { {
            { Close, true, true },
            { CodeRequest, true, true },
            { SenderEdit, true, true },
            { LabelSender, false, true },
            { Send, false, false },
            { CodeEdit, false, false },
            { Back, false, false },
            { LabelCode, false, false },
            { LabelReceiver, false, false },
            { ReceiverEdit, false, false },
            { StatusEdit, false, false },
        } };
    }
    // States 1 to 5 show the same controls and differ in what they enable. The back button is
    // hidden in every state; state 3 enables it all the same.
    const bool enterCode = state == kStateEnterCode || state == kStateReserved;
    const bool closeEnabled = state != kStateBusy;
    return { {
        { Close, closeEnabled, true },
        { Send, enterCode, true },
        { CodeEdit, enterCode, true },
        { LabelCode, false, true },
        { CodeRequest, false, false },
        { SenderEdit, false, false },
        { Back, state == kStateReserved, false },
        { LabelSender, false, false },
        { LabelReceiver, false, false },
        { ReceiverEdit, false, false },
        { StatusEdit, false, false },
    } };
}

} // namespace zelvora::sender

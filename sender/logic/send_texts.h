#pragma once

// The texts the send workflow shows or stores, exactly as the suite has them.

#include <string_view>

namespace zelvora::sender::texts {

// Messages (shown in the modal message box).
inline constexpr std::string_view kWrongNumber = "输入的手机号错误";
inline constexpr std::string_view kUnsupportedNumber = "不支持的手机号";
inline constexpr std::string_view kCodeRequestFailed = "发送确认码错误";
inline constexpr std::string_view kWrongFilePath = "要发送的文件路径不对";
inline constexpr std::string_view kWrongCode = "输入的短信确认码不正确，请重新输入";
inline constexpr std::string_view kUploadFailed = "上传失败";
inline constexpr std::string_view kOrderRefused = "发送彩信失败";
inline constexpr std::string_view kConnectFailed = "连接服务器失败";
inline constexpr std::string_view kUnknownProblem = "未知的问题";
inline constexpr std::string_view kReadAddressFailed = " 读取地址出错URI= ";
// Mode "1": "%s" is the download code; the second form adds "#" and the cooperation id.
inline constexpr std::string_view kOrderedCodeMode
    = "提交Fulgo图铃成功，请回复确认消息或发短信DGY%s上行确认下载。";
inline constexpr std::string_view kOrderedCodeModeWithId
    = "提交Fulgo图铃成功，请回复确认消息或发短信DGY%s#%d上行确认下载。";
inline constexpr std::string_view kOrderedPortalMode = "提交Fulgo图铃成功，请注意接收消息";

// Progress panel texts.
inline constexpr std::string_view kCheckingInput = "验证输入资料";
inline constexpr std::string_view kStartingUpload = "开始上传";
inline constexpr std::string_view kUploadEnded = "上传结束";
inline constexpr std::string_view kSendingMessage = "发送彩信";

// Status line texts.
inline constexpr std::string_view kStatusUploadStarted = "开始上传文件";
inline constexpr std::string_view kStatusUploadProgress = "上传 %d \n";
inline constexpr std::string_view kStatusOrdering = "发送消息";
inline constexpr std::string_view kStatusOrderEnded = "发送消息结束 %d";

} // namespace zelvora::sender::texts

// Every text the user sees, in UTF-8. Numbered entries keep their resource numbers so that
// templates and messages can refer to them by id.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnel::strings {

// String 57344: the application title; captions every message box and names the profile.
inline constexpr std::string_view AppTitle = "Varnel";
inline constexpr std::string_view OrganizationName = "Quillfen";

// Status words of the phone and net lines.
inline constexpr std::string_view NotConnected = "未接続";
inline constexpr std::string_view InCall = "通話中";
inline constexpr std::string_view Connected = "接続中";
inline constexpr std::string_view NoLine = "------";

// Labels of the watched kind, indexed by ObsTime.
inline constexpr std::string_view WatchNone = "無効";
inline constexpr std::string_view WatchPhone = "電話";
inline constexpr std::string_view WatchNet = "ネット";

// Durations, indexed by FmtTime. The numbers are unsigned, so they are printed with %u.
inline constexpr const char* DurationSeconds = "%u秒";
inline constexpr const char* DurationMinutes = "%u分 %02u秒";
inline constexpr const char* DurationHours = "%u時間 %02u分 %02u秒";

// Messages.
inline constexpr std::string_view WatcherThreadFailed = "監視スレッドの作成に失敗しました。";
inline constexpr std::string_view ExitRefusedAfterHangUp =
    "切断直後の終了には応じられません。\n４秒以上待ってから再度終了してください。";
inline constexpr std::string_view WrongPassword = "パスワードが間違っています。";

// Validation messages of the data exchange; %1 and %2 are filled in by the caller.
inline constexpr std::uint32_t IdRangeMessage = 61714;
inline constexpr std::uint32_t IdLengthMessage = 61716;
inline constexpr std::uint32_t IdNotANumberMessage = 61719;
inline constexpr std::string_view RangeMessage = "%1 から %2 までの整数を入力してください。";
inline constexpr std::string_view LengthMessage = "%1 文字以内で入力してください。";
inline constexpr std::string_view NotANumberMessage = "正の整数を入力してください。";

}  // namespace varnel::strings

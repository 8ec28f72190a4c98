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

// Desktop notices about the limit; %1 and %2 are filled in by the caller.
inline constexpr std::string_view LimitNearSummary = "まもなく上限です";
inline constexpr std::string_view LimitNearBody = "接続時間の上限まで残り約%1です。";
inline constexpr const char* AboutMinutes = "%u分";
inline constexpr const char* AboutSeconds = "%u秒";
inline constexpr std::string_view CutOffSummary = "回線を切断しました";
inline constexpr std::string_view CutOffBody =
    "接続時間が上限に達したため回線を切断しました。\n使用時間 %1（上限 %2）";
// The idle hang-up and the cap per call; %1 is the idle time, then the call's time and its cap.
inline constexpr std::string_view IdleCutOffBody =
    "無通信のため回線を切断しました。\n通信のほとんどなかった時間 %1";
inline constexpr std::string_view CallCapCutOffBody =
    "1回の接続時間の上限に達したため回線を切断しました。\n接続時間 %1（上限 %2）";
inline constexpr std::string_view CallCapNearSummary = "まもなく1回の接続時間の上限です";
inline constexpr std::string_view CallCapNearBody = "1回の接続時間の上限まで残り約%1です。";
// Lines on standard error; %1 is the interface.
inline constexpr std::string_view IdleUnreadableLog =
    "varnel: %1 の通信量を読めないため、この接続では無通信での切断をしません。";
inline constexpr std::string_view IdleNoInterfaceLog =
    "varnel: 回線のネットワークインターフェースが分からないため、この接続では無通信での切断をしません。";
inline constexpr std::string_view HangUpRefusedSummary = "回線を切断できません";
inline constexpr std::string_view HangUpRefusedBody =
    "回線の切断を要求しましたが、受け付けられませんでした。\n理由: %1";
inline constexpr const char* HangUpStillUp =
    "切断を要求してから%u秒たっても回線がつながったままです。";
// The line written to standard error; %1 is the reason.
inline constexpr std::string_view HangUpRefusedLog =
    "varnel: 回線の切断が受け付けられませんでした: %1";
// %u: the connections found, then the most that the monitor is made for.
inline constexpr const char* TooManyConnectionsLog =
    "varnel: ダイヤルアップ接続が%u件あり、%u件を超えています。上限では分かる接続から切断します。";
inline constexpr std::string_view ConnectRefusedSummary = "回線に接続できません";
inline constexpr std::string_view ConnectRefusedBody =
    "回線への接続を要求しましたが、受け付けられませんでした。\n理由: %1";
inline constexpr std::string_view ConnectRefusedLog =
    "varnel: 回線への接続が受け付けられませんでした: %1";

// Validation messages of the data exchange; %1 and %2 are filled in by the caller.
inline constexpr std::uint32_t IdRangeMessage = 61714;
inline constexpr std::uint32_t IdLengthMessage = 61716;
inline constexpr std::uint32_t IdNotANumberMessage = 61719;
inline constexpr std::string_view RangeMessage = "%1 から %2 までの整数を入力してください。";
inline constexpr std::string_view LengthMessage = "%1 文字以内で入力してください。";
inline constexpr std::string_view NotANumberMessage = "正の整数を入力してください。";

// Lines on standard error for an administrator: %1 is the profile's path or its keys, %2 the
// cause.
inline constexpr std::string_view ProfileNotAFile =
    "Varnel: %1 は通常のファイルではないため、読み書きしません。";
inline constexpr std::string_view ProfileWriteFailed = "Varnel: %1 を保存できません: %2";
inline constexpr std::string_view CauseLockBusy = "ロックを取得できません";
inline constexpr std::string_view CauseDiskFull = "ディスクの空きがありません";
inline constexpr std::string_view CauseAccessDenied = "書き込む権限がありません";
inline constexpr std::string_view CauseReadOnly = "読み取り専用のファイルシステムです";
// QSettings failed and the file system shows no reason.
inline constexpr std::string_view CauseNotWritten = "書き出しに失敗しました";
inline constexpr const char* NoDisplay =
    "Varnel: 画面に接続できません。DISPLAY を設定するか、画面なしで監視するには "
    "QT_QPA_PLATFORM=offscreen を指定してください。\n";
// A later copy of the program, on ending: the running one has shown its monitor window, or has
// not answered.
inline constexpr const char* AlreadyRunning =
    "Varnel: すでに起動しています。起動中の Varnel のモニタを開きます。\n";
inline constexpr const char* AlreadyRunningNoAnswer =
    "Varnel: すでに起動していますが、起動中の Varnel が応答しません。\n";

// Lines on standard error about the usage history: %1 is the file's path, %2 the cause or the
// name the file was moved to.
inline constexpr std::string_view HistoryFailed = "Varnel: 利用履歴 %1 を使えません: %2";
inline constexpr std::string_view HistoryMovedAside =
    "Varnel: 利用履歴 %1 が壊れているため %2 へ移し、新しく始めます。";
inline constexpr std::string_view HistoryNewer =
    "Varnel: 利用履歴 %1 は新しい版の形式のため、読み取り専用で開きます。";

// Menu 132, the tray icon's menu; the letter after the ampersand is the access key.
inline constexpr std::string_view MenuShowMonitor = "モニタを開く(&O)";
inline constexpr std::string_view MenuSettings = "設定(&S)";
inline constexpr std::string_view MenuAdvanced = "詳細設定(&V)";
inline constexpr std::string_view MenuHistory = "利用履歴(&L)";
inline constexpr std::string_view MenuAbout = "バージョン情報(&A)";
inline constexpr std::string_view MenuConnect = "接続(&D)";
inline constexpr std::string_view MenuHangUp = "切断(&H)";
inline constexpr std::string_view MenuExit = "終了(&X)";

}  // namespace varnel::strings

// Texts of the dialog templates (resources/templates.h), by template.
namespace varnel::strings::dialog {

// 100, the About box. The maker's notice is our own wording.
inline constexpr std::string_view AboutCaption = "Varnel のバージョン情報";
inline constexpr std::string_view AboutTitle = "接続超過防止ツール Varnel Version 1.0";
inline constexpr std::string_view AboutNotice = "Copyright (C) Quillfen";
inline constexpr std::string_view Ok = "OK";

// 102, the monitor window. String 101 names the About item where the window offers it.
inline constexpr std::string_view MonitorCaption = "Varnel Version 1.0";
inline constexpr std::string_view Close = "閉じる";
inline constexpr std::string_view Settings = "設定";
inline constexpr std::string_view Phone = "電話";
inline constexpr std::string_view Net = "ネット";
inline constexpr std::string_view HangUp = "切断";
inline constexpr std::string_view AboutItem = "Varnel のバージョン情報(&A)";

// 129, the closing notice.
inline constexpr std::string_view ClosingCaption = "Varnel 終了中";
inline constexpr std::string_view ClosingText = "Varnel の終了処理中です。";

// 131, the password entry.
inline constexpr std::string_view PasswordCaption = "パスワード入力";
inline constexpr std::string_view Password = "パスワード";
inline constexpr std::string_view Cancel = "キャンセル";

// 130, the settings.
inline constexpr std::string_view SettingsCaption = "Varnel の設定";
inline constexpr std::string_view StartDay = "開始日";
inline constexpr std::string_view Day = "日";
inline constexpr std::string_view RoundingUnit = "繰り上げ単位";
inline constexpr std::string_view Seconds = "秒";
inline constexpr std::string_view TimeCorrection = "接続時間の修正";
inline constexpr std::string_view MeasurementGroup = "計測設定";
inline constexpr std::string_view ConnectionTime = "接続時間";
inline constexpr std::string_view WatchOff = "無効";
inline constexpr std::string_view WatchedKind = "監視対象";
inline constexpr std::string_view HangUpGroup = "切断設定";
inline constexpr std::string_view FormatMinutes = "分 秒";
inline constexpr std::string_view FormatHours = "時間 分 秒";
inline constexpr std::string_view FormatGroup = "時間表示形式";
inline constexpr std::string_view ChangePassword = "パスワード変更";

// 140, 詳細設定.
inline constexpr std::string_view AdvancedCaption = "詳細設定";
inline constexpr std::string_view WarningGroup = "切断前の警告";
inline constexpr std::string_view FirstWarning = "1回目";
inline constexpr std::string_view SecondWarning = "2回目";
inline constexpr std::string_view ThirdWarning = "3回目";
inline constexpr std::string_view SecondsBefore = "秒前";
inline constexpr std::string_view WarningUnused = "0分0秒は使いません";
inline constexpr std::string_view IdleGroup = "無通信での切断";
inline constexpr std::string_view IdleHangUpOn = "通信が少ないまま続いたら切断する";
inline constexpr std::string_view IdleMinutesFor = "分間の通信が";
inline constexpr std::string_view BytesPerMinuteOrLess = "バイト/分以下";
inline constexpr std::string_view CallCapGroup = "1回の接続時間";
inline constexpr std::string_view CallCapOn = "1回の接続を";
inline constexpr std::string_view CallCapMinutes = "分で切断する";
inline constexpr std::string_view PriceGroup = "料金(目安)";
inline constexpr std::string_view YenPerUnit = "円/単位";

// 152, the time entry.
inline constexpr std::string_view TimeEntryCaption = "時間入力";
inline constexpr std::string_view Hours = "時間";
inline constexpr std::string_view Minutes = "分";

}  // namespace varnel::strings::dialog

// The usage history's words: a session's kind, where its line was seen, how it ended, and the
// header of its CSV file.
namespace varnel::strings::history {

inline constexpr std::string_view SourceNetworkManager = "NetworkManager";
inline constexpr std::string_view SourcePppd = "pppd";
inline constexpr std::string_view EndedNormally = "通常";
inline constexpr std::string_view EndedAtLimit = "上限で切断";
inline constexpr std::string_view EndedByUser = "手動で切断";
inline constexpr std::string_view EndedAtExit = "終了時";
inline constexpr std::string_view EndedBySignal = "シグナルで終了";
inline constexpr std::string_view EndedIdle = "無通信で切断";
inline constexpr std::string_view EndedAtCallCap = "1回の上限で切断";
inline constexpr std::string_view CsvHeader =
    "種別,開始,終了,接続時間(秒),繰り上げ後(秒),繰り上げ単位(秒),接続名,接続元,終了";
inline constexpr std::string_view CsvCostHeader = ",料金(目安)(円)";

// Template 160, the history window. Column heads are separated by tabs.
inline constexpr std::string_view Caption = "利用履歴";
inline constexpr std::string_view PeriodsHead = "期間\t電話\tネット\t上限\t上限で切断\t料金(目安)";
inline constexpr std::string_view CallsHead =
    "日付\t開始\t接続時間\t繰り上げ後\t接続名\t終了\t料金(目安)";
inline constexpr std::string_view SaveCsv = "CSVで保存...";
inline constexpr std::string_view SaveAllCsv = "すべての期間をCSVで保存...";
inline constexpr std::string_view SaveCsvCaption = "CSVで保存";
inline constexpr std::string_view CsvFilter = "CSV (*.csv)";
inline constexpr std::string_view Running = "(集計中)";
inline constexpr std::string_view CutMark = "●";
inline constexpr std::string_view NoLimit = "なし";
inline constexpr std::string_view ChartLimit = "上限";
inline constexpr std::string_view ChartToDate = "累計";
inline constexpr std::string_view Yen = "%1円";
inline constexpr std::string_view CsvWriteFailed = "%1 に保存できません。";

}  // namespace varnel::strings::history

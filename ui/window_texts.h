// Every text the window shows the user, in one table, so that they can be
// checked together. Plain C++: the form (ui/form) uses it without Qt; the
// window turns an entry into a QString with Text(). A "%1", "%2" … is filled
// in with QString::arg. The controls' own captions stay in the dialog
// templates (dialog_template.cpp) and the system menu's About item in the
// string table (res/strings.txt), as the dialog resources hold them.
#pragma once

#include <string_view>

namespace plenwick::ui::texts {

// The form's refusals (ui/form/form.h).
inline constexpr std::u16string_view kNoTemplate = u"没有数据源。";
inline constexpr std::u16string_view kNoStart = u"请输入初始值。";
inline constexpr std::u16string_view kNoEnd = u"请输入终值。";
inline constexpr std::u16string_view kStartOutOfRange = u"初值超出范围";
inline constexpr std::u16string_view kEndOutOfRange = u"终值超出范围";
inline constexpr std::u16string_view kLimitLargest = u"（最大为 ";  // then the limit and kLimitEnd
inline constexpr std::u16string_view kLimitSmallest = u"（最小为 ";
inline constexpr std::u16string_view kLimitEnd = u"）。";
inline constexpr std::u16string_view kTooLargeForMemory = u"结果太大，内存不足以容纳。";

// The window's prompts and messages.
inline constexpr std::u16string_view kErrorCaption = u"错误 ！";
inline constexpr std::u16string_view kUnsavedQuestion = u"结果尚未保存，确定要退出吗？";
inline constexpr std::u16string_view kTooLargeForWindow =
    u"结果有 %1 个字符，超出窗口能容纳的大小，请改用命令行程序 plenwick-batch 生成。";
inline constexpr std::u16string_view kTooLargeForWindowAtMost =
    u"结果有 %1 个字符，超出窗口能容纳的大小。此模板在窗口中最多生成 %2 项，请缩小范围，"
    u"或改用命令行程序 plenwick-batch 生成。";
inline constexpr std::u16string_view kEnterWholeNumber = u"请输入一个整数。";
inline constexpr std::u16string_view kEnterNumberBetween = u"请输入一个 %1 至 %2 之间的整数。";
inline constexpr std::u16string_view kMinimizeItem = u"最小化(&N)";
inline constexpr std::u16string_view kCloseItem = u"关闭(&C)";

// Saving.
inline constexpr std::u16string_view kSavedText = u"文件保存成功！";
inline constexpr std::u16string_view kSavedCaption = u"提醒！";
inline constexpr std::u16string_view kSavingText = u"正在保存到文件“%1”……";
inline constexpr std::u16string_view kCancel = u"取消";
inline constexpr std::u16string_view kTextFilesFilter = u"文本文件 (*.txt)";
inline constexpr std::u16string_view kAllFilesFilter = u"所有文件(*.*)";
inline constexpr std::u16string_view kCannotSave = u"无法保存到文件“%1”：%2。";
inline constexpr std::u16string_view kNobodyReadsThePipe = u"没有程序在读取这个管道";
inline constexpr std::u16string_view kReaderGone = u"读取这个管道的程序已不再读取";
inline constexpr std::u16string_view kWriteFailed = u"写入文件“%1”时出错：%2。";
inline constexpr std::u16string_view kWriteFailedNotSaved = u"写入文件“%1”时出错，文件未保存：%2。";
inline constexpr std::u16string_view kIncomplete = u"文件现在只含有不完整的文本。";
inline constexpr std::u16string_view kNotWrittenWhole = u"文件“%1”没有写完：";
inline constexpr std::u16string_view kNotSaved = u"文件“%1”未保存：";
inline constexpr std::u16string_view kUnrepresentable = u"第 %1 行的字符“%2”（U+%3）无法用系统的字符编码 %4 表示。";
inline constexpr std::u16string_view kInvalidCharacter = u"第 %1 行含有无效的字符。";
inline constexpr std::u16string_view kUnknownCharset = u"系统的字符编码 %1 无法转换。";
inline constexpr std::u16string_view kCancelledNotWrittenWhole = u"文件“%1”没有写完：保存已取消。";
inline constexpr std::u16string_view kSavedNotSynced =
    u"文件“%1”已保存，但它所在的文件夹未能同步：%2。断电后这次保存仍可能丢失。";

}  // namespace plenwick::ui::texts

#ifdef QT_CORE_LIB
#include <QString>
#include <QStringView>

namespace plenwick::ui {

// An entry of the table as a QString.
[[nodiscard]] inline QString Text(std::u16string_view text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace plenwick::ui
#endif

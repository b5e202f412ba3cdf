// A pane's document on a bare editor: text fed in pieces reads back whole in
// every form, however the display breaks fall; edits keep the breaks out of
// the text; undo reaches across a kept replacement.
#include <Qsci/qsciscintillabase.h>

#include <QtTest>

#include <string>

#include "ui/pane_document.h"

using namespace plenwick::ui;

namespace {

using Sci = QsciScintillaBase;

std::string Repeated(const std::string& unit, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

std::string Joined(size_t items, const std::string& separator) {
  std::string text;
  for (size_t n = 1; n <= items; ++n) text += (n > 1 ? separator : std::string()) + "No." + std::to_string(n);
  return text;
}

QByteArray Bytes(const std::string& text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

}  // namespace

class PaneDocumentTest : public QObject {
  Q_OBJECT

 private:
  // Feeds `text` in pieces of `piece` bytes.
  static void Feed(PaneDocument& document, const std::string& text, size_t piece, uint64_t keptBytes = 0) {
    document.BeginReplace(text.size(), keptBytes);
    for (size_t start = 0; start < text.size(); start += piece)
      document.Append(std::string_view(text).substr(start, piece));
    QVERIFY(document.EndReplace());
  }

  static QByteArray Pieces(const PaneDocument& document) {
    QByteArray all;
    document.ForEachUtf8Piece([&all](std::string_view piece) {
      all.append(piece.data(), static_cast<qsizetype>(piece.size()));
      return true;
    });
    return all;
  }

 private slots:
  void readsBackEveryForm_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("broken");  // shown with display breaks
    QTest::newRow("items joined by a comma and a space") << Bytes(Joined(3000, ", ")) << true;
    QTest::newRow("items joined by a comma") << Bytes(Joined(3000, ",")) << true;
    QTest::newRow("characters beyond ASCII") << Bytes(Repeated("第1项，\xF0\x9F\x98\x80", 600)) << true;
    QTest::newRow("long lines of CR LF") << Bytes(Joined(500, " ") + "\r\n\r\n" + Joined(500, " ")) << true;
    QTest::newRow("a bare LF") << Bytes(Joined(500, " ") + "\n" + Joined(500, " ")) << false;
    QTest::newRow("short lines") << Bytes(Joined(300, "\r\n")) << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void readsBackEveryForm() {
    QFETCH(QByteArray, text);
    QFETCH(bool, broken);
    const std::string bytes = text.toStdString();
    const std::u16string utf16 = QString::fromUtf8(text).toStdU16String();
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, std::max(bytes.size(), size_t{1})}) {
      Sci editor;
      PaneDocument document(editor);
      Feed(document, bytes, piece);
      const QByteArray context = QByteArray("pieces of ") + QByteArray::number(static_cast<qulonglong>(piece));
      QVERIFY2(document.Text() == utf16, context.constData());
      QCOMPARE(Pieces(document), text);
      QCOMPARE(document.Length() > static_cast<long>(bytes.size()), broken);
      QCOMPARE(document.IsEmpty(), bytes.empty());
      // Split at every break and beside it, the two parts read back whole.
      const long length = document.Length();
      for (long at = 0; at <= length; ++at) {
        if (!document.IsBreakAt(at) && !document.IsBreakAt(at - 1) && at != length / 2) continue;
        QCOMPARE(document.Utf8(0, at) + document.Utf8(at, length), text);
        QVERIFY(document.Utf16(0, at) + document.Utf16(at, length) == utf16);
      }
      editor.SendScintilla(Sci::SCI_SETSEL, 1UL, length - 1);
      if (length > 2) QCOMPARE(document.SelectedUtf8(), text.mid(1, text.size() - 2));
      // The text read back again after a replacement of all of it, which
      // makes every line break CR LF.
      const long after = document.Replace(0, length, text);
      QCOMPARE(after, document.Length());
      QCOMPARE(Pieces(document), Bytes(WithCrLf(bytes)));
    }
  }

  // Replacing part of a long line breaks what it inserts at the line's own
  // column, and removes a break that the edit left alone on its line.
  void replacesWithoutEmptyLines() {
    Sci editor;
    PaneDocument document(editor);
    const std::string line = Joined(3000, ", ");
    Feed(document, line, line.size());
    const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
    QVERIFY(lines > 10);
    // The whole second editor line replaced by nothing.
    const long start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
    const long end = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL) - 1;
    const QByteArray removed = document.Utf8(start, end);
    QCOMPARE(document.Replace(start, end, {}), start);  // after the break that stays
    QCOMPARE(editor.SendScintilla(Sci::SCI_GETLINECOUNT), lines - 1);
    QCOMPARE(Pieces(document), Bytes(line).replace(removed, ""));
    // A long insertion keeps every editor line within the limit.
    document.Replace(start, start, Bytes(Joined(400, " ")));
    for (unsigned long n = 0; n < static_cast<unsigned long>(editor.SendScintilla(Sci::SCI_GETLINECOUNT)); ++n) {
      QVERIFY(editor.SendScintilla(Sci::SCI_LINELENGTH, n) <= static_cast<long>(2 * kLongestDisplayLine));
    }
  }

  // A kept replacement is one undo step: undo brings back the old text with
  // its own edits and history, redo the new one.
  void undoReachesAcrossAKeptReplacement() {
    Sci editor;
    PaneDocument document(editor);
    const std::string old = Joined(2000, ", ");
    Feed(document, old, 4096);
    document.Replace(document.Length(), document.Length(), " edited");
    QVERIFY(document.CanUndo());
    const QByteArray edited = Bytes(old + " edited");
    document.MarkSaved();  // the save point follows the edited old text through the swaps
    QVERIFY(document.IsSaved());

    Feed(document, Joined(5, "\r\n"), 3, PaneDocument::kKeepAll);
    QVERIFY(document.CanUndo());
    QVERIFY(!document.CanRedo());
    QVERIFY(!document.IsSaved());
    document.Undo();
    QCOMPARE(Pieces(document), edited);
    QVERIFY(document.IsSaved());
    QVERIFY(document.Length() > static_cast<long>(edited.size()));  // with its breaks again
    document.Undo();                                                // the old text's own edit
    QCOMPARE(Pieces(document), Bytes(old));
    QVERIFY(!document.IsSaved());
    document.Redo();
    QCOMPARE(Pieces(document), edited);
    QVERIFY(document.IsSaved());
    document.Redo();
    QCOMPARE(Pieces(document), Bytes(Joined(5, "\r\n")));
    QVERIFY(!document.CanRedo());
    QVERIFY(!document.IsSaved());

    // Replacements keep the texts before them within a byte budget, the
    // oldest dropped first: three 10-byte texts, then a fourth that keeps 20
    // bytes of them.
    for (const char* text : {"first-text", "secondtext", "third-text"}) Feed(document, text, 4, PaneDocument::kKeepAll);
    Feed(document, "fourthtext", 4, 20);
    QCOMPARE(document.KeptTexts(), size_t{2});
    document.Undo();
    QCOMPARE(Pieces(document), QByteArray("third-text"));
    document.Undo();
    QCOMPARE(Pieces(document), QByteArray("secondtext"));
    QVERIFY(!document.CanUndo());
    document.Redo();
    document.Redo();
    QCOMPARE(Pieces(document), QByteArray("fourthtext"));

    // A replacement without history forgets both.
    QVERIFY(document.SetText(u"new"));
    QVERIFY(!document.CanUndo());
    QCOMPARE(Pieces(document), QByteArray("new"));
  }
};

QTEST_MAIN(PaneDocumentTest)
#include "pane_document_test.moc"

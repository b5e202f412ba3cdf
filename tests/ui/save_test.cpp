// The Save command, driven through the real window under the offscreen
// platform. The save prompt is answered by the scripted services, except in
// one test that drives Qt's own file dialog.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <langinfo.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/ui/scripted_window_services.h"
#include "tests/ui/window_test_support.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"
#include "ui/translation.h"
#include "ui/window_services.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

const QString kSaved = QStringLiteral("文件保存成功！");
const QString kSavedCaption = QStringLiteral("提醒！");
const QString kExpectedErrorCaption = QStringLiteral("错误 ！");
const QStringList kFilters = {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有文件(*.*)")};
const QString kIncomplete = QStringLiteral("文件现在只含有不完整的文本。");

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry of a folder with its contents, to show nothing was touched.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
  QMap<QString, QByteArray> entries;
  const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  for (const QFileInfo& info : QDir(dir).entryInfoList(filter)) {
    entries[info.fileName()] = info.isDir() ? QByteArray("<dir>") : ReadBytes(info.absoluteFilePath());
  }
  return entries;
}

// The process's file size limit for one scope: writes past it fail with
// EFBIG, as writes to a full disk fail with ENOSPC, but without root or a
// special file system.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  [[nodiscard]] bool ok() const { return m_ok; }

 private:
  rlimit m_saved{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
};

// Runs `act` on a thread of its own if it is still alive after `limit`: a
// save that would hang then fails instead, and the test goes on.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, std::function<void()> act)
      : m_thread([this, limit, act = std::move(act)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_done.wait_for(lock, limit, [this] { return m_finished; })) return;
          m_fired = true;
          act();
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  [[nodiscard]] bool fired() const { return m_fired; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::atomic<bool> m_fired = false;
  std::thread m_thread;
};

// Opens a FIFO for reading and drains it: a save waiting for a reader then
// goes on (a watchdog's act).
void DrainFifo(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}
// A locale of the given character set, compiled into a temporary folder
// (no root needed) and put in force for one scope.
class CompiledLocale {
 public:
  CompiledLocale(const QString& source, const QString& charmap) {
    const QString name = source + u'.' + charmap;
    if (!m_dir.isValid() || QProcess::execute("localedef", {"-i", source, "-f", charmap, m_dir.filePath(name)}) != 0) {
      return;
    }
    m_savedLocale = std::setlocale(LC_ALL, nullptr);
    m_savedLocpath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(m_dir.path()));
    m_ok = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
  }
  ~CompiledLocale() {
    if (m_savedLocale.empty()) return;
    if (m_savedLocpath.isEmpty()) {
      qunsetenv("LOCPATH");
    } else {
      qputenv("LOCPATH", m_savedLocpath);
    }
    std::setlocale(LC_ALL, m_savedLocale.c_str());
  }
  CompiledLocale(const CompiledLocale&) = delete;
  CompiledLocale& operator=(const CompiledLocale&) = delete;
  [[nodiscard]] bool ok() const { return m_ok; }

 private:
  QTemporaryDir m_dir;
  std::string m_savedLocale;
  QByteArray m_savedLocpath;
  bool m_ok = false;
};

// Root passes every permission check; for one scope the process acts as
// nobody, so a read-only folder stops it as it stops a user.
class AsUnprivilegedUser {
 public:
  AsUnprivilegedUser() {
    if (geteuid() != 0) return;
    m_active = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
  }
  ~AsUnprivilegedUser() {
    if (!m_active) return;
    (void)!seteuid(0);
    (void)!setegid(0);
  }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

  static constexpr uid_t kNobody = 65534;

 private:
  bool m_active = false;
};

// Runs `action` on the next modal window of type T once it shows, while the
// test is blocked in the exec() that opened it. Gives up after 10 s by
// closing whatever is modal, so a missing window fails instead of hanging.
// `notThis` is watched, as a later window may take the address of one that
// has gone.
template <typename T>
void OnNextModal(QWidget* notThis, std::function<void(T*)> action) {
  auto* timer = new QTimer;
  auto* waited = new QElapsedTimer;
  waited->start();
  const QPointer<QWidget> previous(notThis);
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    const bool found = modal && modal != previous.data() && modal->isVisible();
    if (!found && waited->elapsed() < 10000) return;
    timer->stop();
    timer->deleteLater();
    delete waited;
    if (found) {
      action(modal);
    } else if (QWidget* other = QApplication::activeModalWidget()) {
      qWarning("expected window did not open; closing %s", other->metaObject()->className());
      other->close();
    }
  });
  timer->start(20);
}

void Press(QMessageBox* box, QMessageBox::StandardButton which) {
  if (QAbstractButton* button = box->button(which)) {
    button->click();
  } else {
    box->reject();
  }
}

// A process that opens a FIFO for reading by its name: started, then waited
// for until it is blocked in that open (it counts as the FIFO's reader from
// then on, so the window's save finds one). Killed when it is still running
// at the end of its scope.
class FifoReader {
 public:
  FifoReader(const QString& program, const QStringList& arguments, const QString& output = {}) {
    if (!output.isEmpty()) m_process.setStandardOutputFile(output);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted()) return;
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(m_process.processId()));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
      wchan.open(QIODevice::ReadOnly);
      const QByteArray where = wchan.readAll();
      wchan.close();
      if (where == "wait_for_partner") {
        m_ready = true;
        return;
      }
      QThread::msleep(10);
    }
  }
  ~FifoReader() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished();
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  [[nodiscard]] bool ready() const { return m_ready; }
  [[nodiscard]] qint64 pid() const { return m_process.processId(); }
  bool Finish() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(10000); }

 private:
  QProcess m_process;
  bool m_ready = false;
};

// How the save prompt is answered.
enum class Answer { Cancel, WritableFile, MissingFolder };

}  // namespace

class SaveTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir;

  void Generate(const QString& templ, const QString& start, const QString& end) {
    Fill(templ, "{n}", start, end);
    WindowFixture::Generate();
  }
  void Save() { Click("IDC_SAVE"); }
  QString Path(const QString& name) const { return dir->filePath(name); }
  // Escape, the close box's way out: true when the window ended at once.
  bool EndsWithoutQuestion() {
    const size_t before = services->prompts.size();
    QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Escape);
    return !dlg->isVisible() && services->prompts.size() == before;
  }
  // One error box and nothing else, naming the file and the reason.
  void VerifyOneError(const QString& path, const QString& reason) {
    QCOMPARE(services->prompts.size(), size_t{1});
    const auto& prompt = services->prompts[0];
    QCOMPARE(prompt.caption, kExpectedErrorCaption);
    QCOMPARE(prompt.icon, MessageIcon::Exclamation);
    QVERIFY(!prompt.busyCursor);
    QVERIFY2(prompt.text.contains(QDir::toNativeSeparators(path)), qPrintable(prompt.text));
    QVERIFY2(prompt.text.contains(reason), qPrintable(prompt.text + " / " + reason));
  }

 private slots:
  void initTestCase() { QVERIFY(InstallQtTranslation(*qApp)); }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(OpenWindow());
  }
  void cleanup() {
    CloseWindow();
    dir.reset();
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // LocaleCharset() reads the locale in force; QApplication puts the
  // user's locale in force (setlocale(LC_ALL, "")), which the program relies
  // on. The test runs with LC_ALL=C.UTF-8; without setlocale the C locale
  // would answer ASCII.
  void applicationTakesTheUsersLocale() {
    if (qgetenv("LC_ALL") != "C.UTF-8") QSKIP("run by ctest, which sets LC_ALL=C.UTF-8");
    QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
  }

  // What the file holds: the pane's text as shown, line breaks as CR LF,
  // nothing before or after; an existing file is wholly replaced.
  void savedBytes_data() {
    QTest::addColumn<QString>("templ");  // empty: nothing generated
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("typed");  // typed at the end of the result afterwards
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    QTest::newRow("empty pane") << "" << "" << "" << QByteArray() << QByteArray();
    QTest::newRow("three items") << "x{n}" << "3" << "" << QByteArray() << QByteArray("x1\r\nx2\r\nx3");
    QTest::newRow("typed by hand after generating")
        << "x{n}" << "2" << "\nby hand" << QByteArray() << QByteArray("x1\r\nx2\r\nby hand");
    QTest::newRow("template's own line breaks")
        << "a{n}\nb" << "2" << "" << QByteArray() << QByteArray("a1\r\nb\r\na2\r\nb");
    QTest::newRow("Chinese, UTF-8 locale")
        << "编号{n}" << "2" << "\n完" << QByteArray() << QByteArray("编号1\r\n编号2\r\n完");
    QTest::newRow("over a longer file, no old tail")
        << "x{n}" << "2" << "" << QByteArray(5000, '#') << QByteArray("x1\r\nx2");
    // clang-format on
  }
  void savedBytes() {
    QFETCH(QString, templ);
    QFETCH(QString, end);
    QFETCH(QString, typed);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expected);
    const QString path = Path("out.txt");
    if (!existing.isNull()) WriteBytes(path, existing);
    if (!templ.isEmpty()) Generate(templ, "1", end);
    if (!typed.isEmpty()) {
      Result()->setFocus();
      QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
      Type(Result(), typed);
    }
    services->AnswerSaveWith(path);
    Save();

    QCOMPARE(ReadBytes(path), expected);
    QCOMPARE(services->savePrompts.size(), size_t{1});
    QCOMPARE(services->savePrompts[0].initialName, QStringLiteral("Result"));
    QCOMPARE(services->savePrompts[0].defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(services->savePrompts[0].filters, kFilters);
    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, kSaved);
    QCOMPARE(services->prompts[0].caption, kSavedCaption);
    QCOMPARE(services->prompts[0].icon, MessageIcon::None);
    QVERIFY(!services->prompts[0].busyCursor);
    QCOMPARE(Snapshot(dir->path()).keys(), QStringList{"out.txt"});  // no temporary file left
    // The saved result no longer holds the window open.
    QVERIFY(!dlg->HasUnsavedResult());
    QVERIFY(EndsWithoutQuestion());
  }

  // A file that cannot be written: one error box naming it and the system's
  // reason, no success message, the folder as it was, the result still
  // unsaved.
  void unwritableFile_data() {
    QTest::addColumn<QString>("name");    // inside the test's folder unless absolute
    QTest::addColumn<QString>("reason");  // "" : what QFile says opening the same path
    QTest::newRow("missing folder") << "missing/out.txt" << QString();
    QTest::newRow("folder named as the file")
        << "folder" << QCoreApplication::translate("QSaveFile", "Filename refers to a directory");
    // Tests may run as root, whom a read-only folder does not stop; nobody
    // creates files in /proc.
    QTest::newRow("folder that takes no files") << "/proc/plenwick-save-test.txt" << QString();
  }
  void unwritableFile() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = QDir::isAbsolutePath(name) ? name : Path(name);
    if (reason.isEmpty()) {
      QFile probe(path);
      QVERIFY(!probe.open(QIODevice::WriteOnly));
      reason = probe.errorString();
    }
    QVERIFY(QDir(dir->path()).mkdir("folder"));
    WriteBytes(Path("keep.txt"), "kept\r\n");
    const auto before = Snapshot(dir->path());
    Generate("x{n}", "1", "3");
    services->AnswerSaveWith(path);
    Save();

    VerifyOneError(path, reason);
    QCOMPARE(Snapshot(dir->path()), before);
    QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).isDir());
    QVERIFY(dlg->HasUnsavedResult());
  }

  // A write that fails part-way (here the file size limit, as a full disk
  // would): an error with the system's reason, never the success message,
  // and an existing file byte for byte as it was.
  void failingWrite_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("over an existing file") << true;
    QTest::newRow("new file") << false;
  }
  void failingWrite() {
    QFETCH(bool, existing);
    const QString path = Path("out.txt");
    if (existing) WriteBytes(path, "old contents\r\n");
    const auto before = Snapshot(dir->path());
    Generate("line {n}", "1", "200000");  // about 2.6 MB
    services->AnswerSaveWith(path);
    {
      FileSizeLimit limit(256 * 1024);
      QVERIFY(limit.ok());
      Save();
    }
    VerifyOneError(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(Snapshot(dir->path()), before);
    QVERIFY(dlg->HasUnsavedResult());
    // The same save goes through once the limit is gone.
    services->prompts.clear();
    services->AnswerSaveWith(path);
    Save();
    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, kSaved);
    QVERIFY(ReadBytes(path).endsWith("\r\nline 200000"));
  }

  // Under a GB2312 locale the file is in GB2312; a character GB2312 cannot
  // hold refuses the save, naming the character and its line, and writes
  // nothing.
  void gb2312Locale_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");  // empty: refused
    QTest::addColumn<QString>("refused");      // the character named
    // "编号1", "编号2", "完" in GB2312
    const QByteArray converted("\xB1\xE0\xBA\xC5\x31\r\n\xB1\xE0\xBA\xC5\x32\r\n\xCD\xEA");
    QTest::newRow("Chinese converted") << "完" << converted << QString();
    QTest::newRow("emoji refused") << "完\U0001F600" << QByteArray() << QStringLiteral("“\U0001F600”（U+1F600）");
    QTest::newRow("euro sign refused") << "€" << QByteArray() << QStringLiteral("“€”（U+20AC）");
  }
  void gb2312Locale() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(QString, refused);
    const CompiledLocale locale("zh_CN", "GB2312");
    if (!locale.ok()) QSKIP("localedef cannot build zh_CN.GB2312 here; the encoder's own tests cover GB2312");
    QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("GB2312"));
    const QString path = Path("out.txt");
    WriteBytes(path, "old\r\n");
    Generate("编号{n}", "1", "2");
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
    Type(Result(), "\n" + typed);
    services->AnswerSaveWith(path);
    Save();

    QCOMPARE(services->prompts.size(), size_t{1});
    if (refused.isEmpty()) {
      QCOMPARE(services->prompts[0].text, kSaved);
      QCOMPARE(ReadBytes(path), expected);
      return;
    }
    VerifyOneError(path, refused);
    const QString text = services->prompts[0].text;
    QVERIFY2(text.contains(QStringLiteral("第 3 行")) && text.contains("GB2312"), qPrintable(text));
    QCOMPARE(ReadBytes(path), QByteArray("old\r\n"));
    QCOMPARE(Snapshot(dir->path()).keys(), QStringList{"out.txt"});
    QVERIFY(dlg->HasUnsavedResult());
  }

  // What is at the chosen path decides how it is written: through a link
  // (the link kept), in place for a hard-linked file so both names see the
  // text, straight into a FIFO, in place when only the folder is read-only;
  // a replaced file keeps its owner and mode.
  void specialTargets_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"symlink", "hard link", "FIFO", "owner and mode", "writable file, read-only folder"}) {
      QTest::newRow(kind) << QString::fromLatin1(kind);
    }
  }
  void specialTargets() {
    QFETCH(QString, kind);
    const bool root = geteuid() == 0;
    const QByteArray expected("x1\r\nx2\r\nx3");
    QString path = Path("out.txt");  // the name answered to the prompt
    QString written = path;          // where the text must arrive
    std::string received;
    int reader = -1;
    if (kind == "symlink") {
      WriteBytes(Path("real.txt"), "old");
      QCOMPARE(symlink("real.txt", QFile::encodeName(path).constData()), 0);
      written = Path("real.txt");
    } else if (kind == "hard link") {
      WriteBytes(Path("other.txt"), "old");
      QCOMPARE(link(QFile::encodeName(Path("other.txt")).constData(), QFile::encodeName(path).constData()), 0);
      written = Path("other.txt");
    } else if (kind == "FIFO") {
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
      // A reader is there before the save (the window does not wait for
      // one); the text fits in the FIFO's buffer and is read afterwards.
      reader = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
      QVERIFY(reader >= 0);
      written.clear();
    } else if (kind == "owner and mode") {
      WriteBytes(path, "old");
      QCOMPARE(chmod(QFile::encodeName(path).constData(), 0640), 0);
      if (root) {
        QCOMPARE(chown(QFile::encodeName(path).constData(), AsUnprivilegedUser::kNobody, AsUnprivilegedUser::kNobody),
                 0);
      }
    } else {
      QVERIFY(QDir(dir->path()).mkdir("ro"));
      path = written = Path("ro/out.txt");
      WriteBytes(path, "old");
      QCOMPARE(chmod(QFile::encodeName(path).constData(), 0666), 0);
      QCOMPARE(chmod(QFile::encodeName(Path("ro")).constData(), 0555), 0);
      QCOMPARE(chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    }
    Generate("x{n}", "1", "3");
    services->AnswerSaveWith(path);
    {
      std::unique_ptr<AsUnprivilegedUser> user;
      if (kind == "writable file, read-only folder") user = std::make_unique<AsUnprivilegedUser>();
      Save();
    }
    if (reader >= 0) {
      char buffer[4096];
      for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
      close(reader);
    }
    chmod(QFile::encodeName(Path("ro")).constData(), 0755);  // so the folder can be removed

    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, kSaved);
    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(path).constData(), &st), 0);
    if (kind == "symlink") QVERIFY(S_ISLNK(st.st_mode));
    if (kind == "hard link") QCOMPARE(st.st_nlink, nlink_t{2});
    if (kind == "FIFO") {
      QVERIFY(S_ISFIFO(st.st_mode));
      QCOMPARE(QByteArray::fromStdString(received), expected);
    } else {
      QCOMPARE(ReadBytes(written), expected);
    }
    if (kind == "owner and mode") {
      QCOMPARE(st.st_mode & 07777, mode_t{0640});
      if (root) QCOMPARE(st.st_uid, AsUnprivilegedUser::kNobody);
    }
    if (kind == "writable file, read-only folder") QCOMPARE(Snapshot(Path("ro")).keys(), QStringList{"out.txt"});
  }

  // A FIFO that nobody reads: the save does not wait for a reader (the
  // window would hang until one came), says so and keeps the result.
  void fifoWithoutReader() {
    const QString path = Path("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Generate("x{n}", "1", "3");
    services->AnswerSaveWith(path);
    bool waited = false;
    {
      const Watchdog watchdog(std::chrono::seconds(10),
                              [fifo = QFile::encodeName(path).toStdString()] { DrainFifo(fifo); });
      Save();
      waited = watchdog.fired();
    }
    QVERIFY2(!waited, "the save waited for a reader");
    VerifyOneError(path, QStringLiteral("没有程序在读取这个管道"));
    QVERIFY(QFileInfo(path).isFile() == false);
    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QVERIFY(dlg->HasUnsavedResult());
  }

  // A FIFO read by `head -n 3`, which ends after three lines: the writes
  // after that meet a broken pipe, a failed save with its message, and the
  // window and its result stay.
  void fifoReaderStopsEarly() {
    const QString path = Path("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Generate("x{n}", "1", "200000");
    const QString resultBefore = QString::fromStdU16String(Result()->Text());
    FifoReader head("head", {"-n", "3", path}, Path("head.out"));
    QVERIFY(head.ready());
    services->AnswerSaveWith(path);
    {
      // A window that waits for a reader forever then meets a broken pipe.
      const Watchdog watchdog(std::chrono::seconds(15),
                              [pid = head.pid()] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
      Save();
      QVERIFY2(!watchdog.fired(), "the save waited for a reader that had stopped");
    }
    QVERIFY(head.Finish());
    QCOMPARE(ReadBytes(Path("head.out")), QByteArray("x1\r\nx2\r\nx3\r\n"));
    VerifyOneError(path, QStringLiteral("读取这个管道的程序已不再读取"));
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->HasUnsavedResult());
    QCOMPARE(QString::fromStdU16String(Result()->Text()), resultBefore);
  }

  // A reader that opens the FIFO and reads nothing: once the pipe is full
  // the save waits without freezing the window, under a busy box whose
  // Cancel leaves the window as it was; a reader that goes away meanwhile
  // fails the save with its message.
  void fifoReaderThatDoesNotRead_data() {
    QTest::addColumn<bool>("cancel");  // false: the reader is killed instead
    QTest::newRow("Cancel pressed") << true;
    QTest::newRow("reader goes away") << false;
  }
  void fifoReaderThatDoesNotRead() {
    QFETCH(bool, cancel);
    const QString path = Path("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Generate("x{n}", "1", "200000");  // far more than the pipe holds
    const QString resultBefore = QString::fromStdU16String(Result()->Text());
    FifoReader idle("sh", {"-c", "exec 3<\"$0\"; exec sleep 60", path});
    QVERIFY(idle.ready());
    services->AnswerSaveWith(path);
    bool boxShown = false;
    bool windowBlocked = false;
    OnNextModal<QProgressDialog>(dlg.get(), [&](QProgressDialog* box) {
      boxShown = true;
      windowBlocked = box->windowModality() != Qt::NonModal;
      QVERIFY(box->labelText().contains(QDir::toNativeSeparators(path)));
      if (cancel) {
        QPushButton* button = box->findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("取消"));
        button->click();
      } else {
        ::kill(static_cast<pid_t>(idle.pid()), SIGKILL);
      }
    });
    {
      // A window that waits for a reader forever then meets a broken pipe.
      const Watchdog watchdog(std::chrono::seconds(15),
                              [pid = idle.pid()] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
      Save();
      QVERIFY2(!watchdog.fired(), "the window froze waiting for the reader");
    }
    QVERIFY(boxShown);
    QVERIFY(windowBlocked);
    if (cancel) {
      QCOMPARE(services->prompts.size(), size_t{0});
    } else {
      VerifyOneError(path, QStringLiteral("读取这个管道的程序已不再读取"));
    }
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(dlg->HasUnsavedResult());
    QCOMPARE(QString::fromStdU16String(Result()->Text()), resultBefore);
    // The pane takes edits again.
    Type(Result(), "z");
    QCOMPARE(QString::fromStdU16String(Result()->Text()).size(), resultBefore.size() + 1);
  }

  // Long names and paths, replacing an existing file: a name of NAME_MAX
  // bytes and a path of PATH_MAX - 1 bytes leave no room for a temporary
  // name made from the target's.
  void longNames_data() {
    QTest::addColumn<bool>("wholePath");  // false: a name of NAME_MAX bytes in the test's folder
    QTest::newRow("name of NAME_MAX bytes") << false;
    QTest::newRow("path of PATH_MAX - 1 bytes") << true;
  }
  void longNames() {
    QFETCH(bool, wholePath);
    QString folder = dir->path();
    QString path = Path(QString(NAME_MAX, u'n'));
    if (wholePath) {
      while (folder.size() < PATH_MAX - 3) {
        folder += u'/' + QString(std::min<qsizetype>(PATH_MAX - 3 - folder.size() - 1, 200), u'd');
        QVERIFY(QDir().mkdir(folder));
      }
      path = folder + QStringLiteral("/o");
      QCOMPARE(QFile::encodeName(path).size(), PATH_MAX - 1);
    }
    WriteBytes(path, "old");
    Generate("x{n}", "1", "3");
    services->AnswerSaveWith(path);
    Save();

    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, kSaved);
    QCOMPARE(ReadBytes(path), QByteArray("x1\r\nx2\r\nx3"));
    QCOMPARE(Snapshot(folder).size(), qsizetype{1});
  }

  // A file written in place (a hard-linked file, or a writable file in a
  // folder the user may not write) that fails part-way has already been cut
  // short: the message says that it now holds an incomplete text.
  void inPlaceFailure_data() {
    QTest::addColumn<bool>("readOnlyFolder");  // false: a hard link
    QTest::newRow("hard-linked file") << false;
    QTest::newRow("writable file, read-only folder") << true;
  }
  void inPlaceFailure() {
    QFETCH(bool, readOnlyFolder);
    QString path = Path("out.txt");
    if (readOnlyFolder) {
      QVERIFY(QDir(dir->path()).mkdir("ro"));
      path = Path("ro/out.txt");
      WriteBytes(path, "old");
      QCOMPARE(chmod(QFile::encodeName(path).constData(), 0666), 0);
      QCOMPARE(chmod(QFile::encodeName(Path("ro")).constData(), 0555), 0);
      QCOMPARE(chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    } else {
      WriteBytes(path, "old");
      QCOMPARE(link(QFile::encodeName(path).constData(), QFile::encodeName(Path("other.txt")).constData()), 0);
    }
    Generate("line {n}", "1", "200000");  // about 2.6 MB
    services->AnswerSaveWith(path);
    const rlim_t limit = 256 * 1024;
    {
      const std::unique_ptr<AsUnprivilegedUser> user =
          readOnlyFolder ? std::make_unique<AsUnprivilegedUser>() : nullptr;
      FileSizeLimit sizeLimit(limit);
      QVERIFY(sizeLimit.ok());
      Save();
    }
    chmod(QFile::encodeName(Path("ro")).constData(), 0755);  // so the folder can be removed

    VerifyOneError(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
    const QString text = services->prompts[0].text;
    QVERIFY2(text.endsWith(kIncomplete), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("未保存")), qPrintable(text));
    QCOMPARE(QFileInfo(path).size(), qint64(limit));
    QVERIFY(dlg->HasUnsavedResult());
  }

  // After the prompt: the form is written back on cancel and on success but
  // not after a failure (the bad width typed stays for the user to mend),
  // and only a success lets the window end without the unsaved question.
  void afterThePrompt_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("unsaved");
    const QString badWidth = QStringLiteral("请输入一个整数。");
    QTest::newRow("cancel") << Answer::Cancel << QStringList{badWidth} << "1" << true;
    QTest::newRow("saved") << Answer::WritableFile << QStringList{badWidth, kSaved} << "1" << false;
    QTest::newRow("failed") << Answer::MissingFolder << QStringList{badWidth, QString()} << "abc" << true;
  }
  void afterThePrompt() {
    QFETCH(Answer, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, width);
    QFETCH(bool, unsaved);
    Generate("x{n}", "1", "3");
    Edit("IDC_DIGIT_WIDTH")->setText("abc");
    if (answer != Answer::Cancel) {
      services->AnswerSaveWith(Path(answer == Answer::WritableFile ? "out.txt" : "missing/out.txt"));
    }
    Save();

    QCOMPARE(services->savePrompts.size(), size_t{1});
    QCOMPARE(services->prompts.size(), size_t(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
      if (!messages[i].isEmpty()) QCOMPARE(services->prompts[i].text, messages[i]);
    }
    if (answer == Answer::Cancel) QVERIFY(Snapshot(dir->path()).isEmpty());
    QCOMPARE(Edit("IDC_DIGIT_WIDTH")->text(), width);
    QCOMPARE(dlg->HasUnsavedResult(), unsaved);
    Edit("IDC_DIGIT_WIDTH")->setText("1");
    QCOMPARE(EndsWithoutQuestion(), !unsaved);
  }

  // The save prompt opens where the last save went, whether it succeeded
  // or not; the first one on the name alone, in the working folder.
  void promptOpensInTheLastFolder() {
    QVERIFY(QDir(dir->path()).mkdir("a"));
    Generate("x{n}", "1", "3");
    services->AnswerSaveWith(Path("a/out.txt"));
    Save();
    services->AnswerSaveWith(Path("missing/out.txt"));
    Save();
    Save();  // cancelled
    QCOMPARE(services->savePrompts.size(), size_t{3});
    QCOMPARE(services->savePrompts[0].initialName, QStringLiteral("Result"));
    QCOMPARE(services->savePrompts[1].initialName, Path("a/Result"));
    QCOMPARE(services->savePrompts[2].initialName, Path("missing/Result"));
    // Qt's dialog opens in that folder.
    QtWindowServices real;
    QString opened;
    OnNextModal<QFileDialog>(nullptr, [&](QFileDialog* fileDialog) {
      opened = fileDialog->directory().absolutePath();
      fileDialog->reject();
    });
    QVERIFY(!real.AskSaveFileName(dlg.get(), Path("a/Result"), QStringLiteral("txt"), kFilters));
    QCOMPARE(opened, QDir(Path("a")).absolutePath());
  }

  // Saved or not follows the pane's save point: what the pane shows after
  // undo and redo is compared with what was saved, not counted.
  void savePoint_data() {
    QTest::addColumn<QString>("before");  // generated ('G') and saved ('S') before the keys, in order
    QTest::addColumn<QString>("keys");    // after saving: 'z' Ctrl+Z, 'y' Ctrl+Y, 't' types "t", 'b' Backspace
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("saved") << "GS"
                           << "" << false;
    QTest::newRow("generate undone and redone") << "GGS"
                                                << "zy" << false;
    QTest::newRow("generate undone") << "GGS"
                                     << "z" << true;
    QTest::newRow("older result saved, newer undone") << "GSG"
                                                      << "z" << false;
    QTest::newRow("older result saved, newer undone and redone") << "GSG"
                                                                 << "zy" << true;
    // Two edits, as in any editor with a save point: only undo returns to it.
    QTest::newRow("typed, then erased") << "GS"
                                        << "tb" << true;
    QTest::newRow("typed, undone and redone") << "GS"
                                              << "tzy" << true;
    QTest::newRow("typed, undone") << "GS"
                                   << "tz" << false;
  }
  void savePoint() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(bool, unsaved);
    int generated = 0;
    for (const QChar step : before) {
      if (step == u'G') {
        Edit("IDC_END")->setText(QString());
        if (generated == 0) {
          Generate("x{n}", "1", "3");
        } else {
          Type(Edit("IDC_END"), QString::number(3 + generated));
          WindowFixture::Generate();
        }
        ++generated;
      } else {
        services->AnswerSaveWith(Path("out.txt"));
        Save();
        QCOMPARE(services->prompts.back().text, kSaved);
      }
    }
    QWidget* editor = Editor(Result());
    Result()->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    for (const QChar key : keys) {
      if (key == u'z') QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
      if (key == u'y') QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
      if (key == u't') QTest::keyClicks(editor, "t");
      if (key == u'b') QTest::keyClick(editor, Qt::Key_Backspace);
    }
    if (!unsaved) QCOMPARE(QString::fromStdU16String(Result()->Text()).toUtf8(), ReadBytes(Path("out.txt")));
    QCOMPARE(dlg->HasUnsavedResult(), unsaved);
    QCOMPARE(EndsWithoutQuestion(), !unsaved);
  }

  // Qt's own file dialog, offscreen: its options, its Chinese texts and its
  // replace question; a name typed without an extension gets ".txt"; the
  // success box is the real one.
  void realFileDialog() {
    QtWindowServices real;
    dlg = std::make_unique<CPlenwickDlg>(real);
    QVERIFY(ShowActive(dlg.get()));
    Generate("x{n}", "1", "2");
    const QString existing = Path("Result.txt");
    WriteBytes(existing, "old\r\n");

    // The dialog opens in the working folder.
    const QString workingDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    struct Seen {
      bool active = false, nonNative = false, acceptSave = false, anyFile = false, confirms = false;
      QString title, initialName, suffix, replaceText;
      QStringList filters, filterCombo;
      bool replaceIsYesNo = false, replaceDefaultsToNo = false, stillOpenAfterNo = false;
      QString savedText, savedTitle;
      QMessageBox::Icon savedIcon = QMessageBox::Warning;
    } seen;
    OnNextModal<QFileDialog>(nullptr, [&](QFileDialog* fileDialog) {
      seen.nonNative = fileDialog->testOption(QFileDialog::DontUseNativeDialog);
      seen.acceptSave = fileDialog->acceptMode() == QFileDialog::AcceptSave;
      seen.anyFile = fileDialog->fileMode() == QFileDialog::AnyFile;
      seen.confirms = !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
      seen.title = fileDialog->windowTitle();
      seen.suffix = fileDialog->defaultSuffix();
      seen.filters = fileDialog->nameFilters();
      auto* nameEdit = fileDialog->findChild<QLineEdit*>("fileNameEdit");
      auto* filterCombo = fileDialog->findChild<QComboBox*>("fileTypeCombo");
      if (!nameEdit || !filterCombo) {
        fileDialog->reject();
        return;
      }
      seen.initialName = nameEdit->text();
      seen.active = QTest::qWaitForWindowActive(fileDialog);
      nameEdit->setFocus();
      for (int i = 0; i < filterCombo->count(); ++i) seen.filterCombo << filterCombo->itemText(i);

      // "Result" names an existing file: Qt asks before replacing it; No
      // keeps the dialog open.
      OnNextModal<QMessageBox>(fileDialog, [&](QMessageBox* box) {
        seen.replaceText = box->text();
        seen.replaceIsYesNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        seen.replaceDefaultsToNo = box->defaultButton() == box->button(QMessageBox::No);
        Press(box, QMessageBox::No);
      });
      QTest::keyClick(nameEdit, Qt::Key_Return);
      seen.stillOpenAfterNo = fileDialog->isVisible();

      // A new name, typed without an extension.
      OnNextModal<QMessageBox>(fileDialog, [&](QMessageBox* box) {
        seen.savedText = box->text();
        seen.savedTitle = box->windowTitle();
        seen.savedIcon = box->icon();
        Press(box, QMessageBox::Ok);
      });
      // Back in the dialog once the question has closed.
      fileDialog->activateWindow();
      seen.active = seen.active && QTest::qWaitForWindowActive(fileDialog);
      nameEdit->setFocus();
      nameEdit->selectAll();
      QTest::keyClicks(nameEdit, "new");
      QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    Save();
    QDir::setCurrent(workingDir);

    QVERIFY(seen.active);
    QVERIFY(seen.nonNative);
    QVERIFY(seen.acceptSave);
    QVERIFY(seen.anyFile);
    QVERIFY(seen.confirms);
    QCOMPARE(seen.initialName, QStringLiteral("Result"));
    QCOMPARE(seen.suffix, QStringLiteral("txt"));
    QCOMPARE(seen.filters, kFilters);
    QCOMPARE(seen.filterCombo, kFilters);
    // Qt's texts in Chinese.
    QCOMPARE(seen.title, QStringLiteral("另存为"));
    const QString replace =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    QVERIFY(replace.contains(QStringLiteral("替换")));
    QCOMPARE(seen.replaceText, replace.arg("Result.txt"));
    QVERIFY(seen.replaceIsYesNo);
    QVERIFY(seen.replaceDefaultsToNo);
    QVERIFY(seen.stillOpenAfterNo);
    QCOMPARE(ReadBytes(existing), QByteArray("old\r\n"));
    QCOMPARE(ReadBytes(Path("new.txt")), QByteArray("x1\r\nx2"));
    QCOMPARE(seen.savedText, kSaved);
    QCOMPARE(seen.savedTitle, kSavedCaption);
    QCOMPARE(seen.savedIcon, QMessageBox::NoIcon);
    QVERIFY(!dlg->HasUnsavedResult());
  }

  // Qt's own file dialog with a name that already exists without an
  // extension: it is taken as typed, never given ".txt"; after the replace
  // question a device is written, and its failure reported, as the command
  // line does.
  void realDialogTakesExistingNamesAsTyped_data() {
    QTest::addColumn<QString>("typed");     // in the test's folder unless absolute; typed as a full path
    QTest::addColumn<QString>("message");   // the box shown after the save, or a part of it
    QTest::addColumn<QByteArray>("saved");  // what the named file holds afterwards ("": not read)
    QTest::newRow("a file without an extension") << "notes" << kSaved << QByteArray("x1\r\nx2");
    QTest::newRow("/dev/full") << "/dev/full" << qt_error_string(ENOSPC).remove(u'.') << QByteArray();
  }
  void realDialogTakesExistingNamesAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QByteArray, saved);
    if (!QFileInfo::exists("/dev/full") && typed == "/dev/full") QSKIP("no /dev/full");
    const QString path = QDir::isAbsolutePath(typed) ? typed : Path(typed);
    if (!QDir::isAbsolutePath(typed)) WriteBytes(path, "old\r\n");
    const bool suffixedExisted = QFileInfo::exists(path + ".txt");
    QtWindowServices real;
    dlg = std::make_unique<CPlenwickDlg>(real);
    QVERIFY(ShowActive(dlg.get()));
    Generate("x{n}", "1", "2");

    const QString workingDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    QString replaceText, shownText;
    bool active = false;
    OnNextModal<QFileDialog>(nullptr, [&](QFileDialog* fileDialog) {
      auto* nameEdit = fileDialog->findChild<QLineEdit*>("fileNameEdit");
      if (!nameEdit) {
        fileDialog->reject();
        return;
      }
      OnNextModal<QMessageBox>(fileDialog, [&](QMessageBox* replace) {
        replaceText = replace->text();
        // Then the box that reports the save.
        OnNextModal<QMessageBox>(replace, [&](QMessageBox* shown) {
          shownText = shown->text();
          Press(shown, QMessageBox::Ok);
        });
        Press(replace, QMessageBox::Yes);
      });
      active = QTest::qWaitForWindowActive(fileDialog);
      nameEdit->setFocus();
      nameEdit->setText(path);
      QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    Save();
    QDir::setCurrent(workingDir);
    const bool suffixedMade = !suffixedExisted && QFileInfo::exists(path + ".txt");
    if (suffixedMade) QFile::remove(path + ".txt");

    QVERIFY(active);
    QVERIFY2(!suffixedMade, qPrintable(path + ".txt was made"));
    QVERIFY2(replaceText.contains(QFileInfo(path).fileName()), qPrintable(replaceText));
    QVERIFY2(shownText.contains(message), qPrintable(shownText + " / " + message));
    if (!saved.isEmpty()) QCOMPARE(ReadBytes(path), saved);
  }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"

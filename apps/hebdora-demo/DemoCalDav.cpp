// SPDX-License-Identifier: MIT
// The demo's CalDAV account: File > Add CalDAV account..., the Calendars
// dock, the sync indicator in the status bar and the conflict dialog.
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "DemoWindow.h"
#include "hebdora/qt/WeekView.h"
#include "hebdora/qt/caldav/CalDavClient.h"
#include "hebdora/qt/caldav/CalDavModel.h"

namespace hebdora::demo {

namespace {

constexpr int kUrlRole = Qt::UserRole + 1;

// The lines of an event a person compares: what, when, where, how often.
QString Summary(const QByteArray& text) {
  QByteArray unfolded = text;
  unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "");
  QStringList lines;
  for (QByteArray line : unfolded.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    for (const char* name : {"SUMMARY", "DTSTART", "DTEND", "DURATION", "LOCATION", "RRULE",
                             "RECURRENCE-ID", "LAST-MODIFIED"}) {
      const QByteArray n(name);
      if (line.startsWith(n) && line.size() > n.size() &&
          (line[n.size()] == ':' || line[n.size()] == ';'))
        lines << QString::fromUtf8(line);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

void DemoWindow::askForCalDavAccount() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Add CalDAV account"));
  auto* form = new QFormLayout(&dialog);
  auto* url = new QLineEdit(&dialog);
  url->setPlaceholderText(QStringLiteral("https://dav.example.org/"));
  auto* user = new QLineEdit(&dialog);
  auto* password = new QLineEdit(&dialog);
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Server &URL:"), url);
  form->addRow(QStringLiteral("&User:"), user);
  form->addRow(QStringLiteral("&Password:"), password);
  auto* note = new QLabel(
      QStringLiteral("The password is kept in memory only. Plain http is for this machine only."),
      &dialog);
  note->setWordWrap(true);
  form->addRow(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    QString why;
    if (addCalDavAccount(QUrl::fromUserInput(url->text().trimmed()), user->text(), password->text(),
                         &why)) {
      dialog.accept();
    } else {
      note->setText(why);
    }
  });
  dialog.exec();
  password->clear();
}

bool DemoWindow::addCalDavAccount(const QUrl& url, const QString& user, const QString& password,
                                  QString* why) {
  auto* client = new CalDavClient(this);
  if (!client->setServer(url)) {
    if (why)
      *why = url.userInfo().isEmpty()
                 ? QStringLiteral("Refused: an https URL, or plain http to this machine only.")
                 : QStringLiteral(
                       "Refused: give the user and password in their fields, not in "
                       "the URL.");
    delete client;
    return false;
  }
  client->setUserName(user);
  client->setPassword(password);
  // The account before it goes with its model.
  if (m_davModel) {
    m_view->setModel(m_model);
    delete m_davModel;
    delete m_client;
  }
  m_client = client;
  m_syncError.clear();
  m_lastSync = QTime();
  m_davModel = new CalDavModel(m_client, this);
  m_davModel->follow(m_view);
  m_davModel->setEditScope(m_model->editScope());
  // The undo history is of the files' model.
  if (QUndoStack* undo = m_view->undoStack()) undo->clear();
  m_view->setModel(m_davModel);
  m_view->setEditable(true);

  if (!m_davDock) {
    m_davDock = new QDockWidget(QStringLiteral("Calendars"), this);
    m_davDock->setObjectName(QStringLiteral("calendars"));
    m_davList = new QListWidget(m_davDock);
    m_davDock->setWidget(m_davList);
    addDockWidget(Qt::LeftDockWidgetArea, m_davDock);
    connect(m_davList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
      if (m_client)
        m_client->setCalendarEnabled(item->data(kUrlRole).toUrl(),
                                     item->checkState() == Qt::Checked);
    });
  }
  m_davList->clear();
  m_davDock->show();

  connect(m_client, &CalDavClient::discovered, this, &DemoWindow::listCalDavCalendars);
  connect(m_client, &CalDavClient::busyChanged, this, [this](bool busy) {
    // What was asked has come in.
    if (!busy && m_syncError.isEmpty()) m_lastSync = QTime::currentTime();
    showSyncState();
  });
  connect(m_client, &CalDavClient::pendingChangesChanged, this, &DemoWindow::showSyncState);
  connect(m_client, &CalDavClient::synced, this, [this] {
    if (m_syncError.isEmpty()) m_lastSync = QTime::currentTime();
    m_syncError.clear();
    showSyncState();
  });
  connect(m_client, &CalDavClient::error, this,
          [this](int status, const QUrl& where, const QString& text) {
            m_syncError = (status > 0 ? QStringLiteral("HTTP %1 ").arg(status) : QString()) +
                          where.toString() + QStringLiteral(": ") + text.left(200);
            showSyncState();
          });
  connect(m_davModel, &CalDavModel::conflict, this, &DemoWindow::showConflict);
  connect(m_davModel, &CalDavModel::editFailed, this, [this](const QString&, const QString& text) {
    statusBar()->showMessage(QStringLiteral("Not changed: ") + text, 8000);
  });
  m_sync->show();
  showWeekViewTab();
  m_client->discover();
  showSyncState();
  return true;
}

void DemoWindow::closeEvent(QCloseEvent* event) {
  const qsizetype pending = m_client ? m_client->pendingChanges().size() : 0;
  if (pending > 0 &&
      QMessageBox::question(
          this, QStringLiteral("Quit"),
          QStringLiteral("%1 change(s) have not reached the server yet and would be lost. Quit "
                         "anyway?")
              .arg(pending)) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void DemoWindow::listCalDavCalendars() {
  const QSignalBlocker blocker(m_davList);
  m_davList->clear();
  for (const CalDavCalendar& calendar : m_client->calendars()) {
    QString name = calendar.displayName.isEmpty() ? calendar.url.path() : calendar.displayName;
    if (calendar.readOnly) name += QStringLiteral(" (read-only)");
    auto* item = new QListWidgetItem(name, m_davList);
    QPixmap swatch(14, 14);
    swatch.fill(calendar.color.isValid() ? calendar.color : palette().color(QPalette::Mid));
    item->setIcon(QIcon(swatch));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(m_client->isCalendarEnabled(calendar.url) ? Qt::Checked : Qt::Unchecked);
    item->setData(kUrlRole, calendar.url);
    item->setToolTip(calendar.url.toString());
  }
}

void DemoWindow::showSyncState() {
  if (!m_client) return;
  const QList<CalDavChange> pending = m_client->pendingChanges();
  const auto conflicts = std::count_if(pending.begin(), pending.end(),
                                       [](const CalDavChange& c) { return c.conflicted; });
  QString text;
  if (m_client->busy())
    text = QStringLiteral("CalDAV: syncing...");
  else if (!m_syncError.isEmpty())
    text = QStringLiteral("CalDAV: not synced");
  else if (m_lastSync.isValid())
    text = QStringLiteral("CalDAV: synced %1").arg(m_lastSync.toString(QStringLiteral("H:mm:ss")));
  else
    text = QStringLiteral("CalDAV: connecting...");
  if (!pending.isEmpty()) text += QStringLiteral(", %1 change(s) waiting").arg(pending.size());
  if (conflicts > 0) text += QStringLiteral(", %1 in conflict").arg(conflicts);
  m_sync->setText(text);
  m_sync->setToolTip(m_syncError);
}

void DemoWindow::showConflict(const CalDavChange& local, const CalDavResource& server) {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("conflictDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Changed on the server"));
  auto* grid = new QGridLayout(dialog);
  auto* intro = new QLabel(
      QStringLiteral("%1 was changed on the server since you edited it. Nothing has been "
                     "overwritten: choose which version to keep.")
          .arg(local.url.fileName()),
      dialog);
  intro->setWordWrap(true);
  grid->addWidget(intro, 0, 0, 1, 2);
  const auto pane = [dialog](const QString& text) {
    auto* edit = new QPlainTextEdit(text, dialog);
    edit->setReadOnly(true);
    edit->setMinimumWidth(320);
    return edit;
  };
  grid->addWidget(new QLabel(QStringLiteral("<b>Mine</b>"), dialog), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("<b>Theirs (on the server)</b>"), dialog), 1, 1);
  grid->addWidget(pane(local.kind == CalDavChange::Kind::Delete ? QStringLiteral("(deleted)")
                                                                : Summary(local.data)),
                  2, 0);
  grid->addWidget(pane(server.exists ? Summary(server.data) : QStringLiteral("(deleted)")), 2, 1);
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* mine =
      buttons->addButton(QStringLiteral("Keep &mine"), QDialogButtonBox::AcceptRole);
  QPushButton* theirs =
      buttons->addButton(QStringLiteral("Take &theirs"), QDialogButtonBox::RejectRole);
  grid->addWidget(buttons, 3, 0, 1, 2);
  const quint64 id = local.id;
  connect(mine, &QPushButton::clicked, dialog, [this, dialog, id] {
    if (m_client) m_client->resolveConflict(id, true);
    dialog->close();
  });
  connect(theirs, &QPushButton::clicked, dialog, [this, dialog, id] {
    if (m_client) m_client->resolveConflict(id, false);
    dialog->close();
  });
  dialog->open();
}

}  // namespace hebdora::demo

// The player's options window. It shows the stored settings and saves them, with start at
// login, the cache folder, the speed limits (sent to the BT server) and the file-type
// associations (registry and desktop), when "确定" or "应用" is pressed. Frameless, moved by
// dragging its background. Created on the caller's stack for one command and run with
// exec(); nothing of it outlives it. User-interface thread only.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

class QCheckBox;
class QPushButton;

namespace Ui {
class SettingsDialog;
}

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `page` "normal" opens the general page, "download" the download page; any other text
    // checks no page button and shows the first page. The controls show the stored settings.
    explicit SettingsDialog(const QString& page, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Accepting ("确定") saves first and closes only when everything was saved.
    void done(int result) override;

public slots:
    void ButtonClose();
    void ButtonSwitch();
    void ButtonOk();
    void ButtonCancel();
    void ButtonApply();
    // Shows the stored settings again (also what the constructor and "应用" do).
    void ButtonReverNormal();
    void ButtonSelAll();
    void ButtonUnSelAll();
    // Closed without saving: after a failed save, the stored settings are the player's again.
    void Rejected();
    // Saves every control (also what "应用" and accepting do).
    void Accepted();
    void ButtonCacheBrowser();
    void SpeedLimitStateChanged(int state);

private:
    void ConnectControls();
    void SelectPage(QObject* button);
    void CreateExtensionBoxes();
    void SetAllExtensionBoxes(bool checked);
    // Registers the ticked extensions and unregisters the others; answers the ticked ones in
    // grid order, joined by ",".
    QString SaveAssociations();
    // Saves every control; false, after telling the user why, when something was not saved.
    bool Save();
    void ReportSaveFailure(const QStringList& reasons);

    std::unique_ptr<Ui::SettingsDialog> ui_;
    // The settings as last stored, and whether a save since then failed: closing without
    // saving then puts them back, so the player does not go on with a change given up on.
    QMap<QString, QVariant> stored_;
    bool unsaved_ = false;
    QMap<QString, QCheckBox*> extensionBoxes_;
    QMap<QPushButton*, QWidget*> pages_;
};

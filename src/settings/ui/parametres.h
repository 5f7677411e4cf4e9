#pragma once
// The settings screen and the small pieces of it other pages show: the
// account header of the home page, an organisation's name line and the
// maker's logo.

#include "base/json.h"
#include "platform/ui/navigation.h"
#include "settings/ui/elements.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <optional>
#include <qcoro/qcorotask.h>

class ParametresPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit ParametresPage(QWidget *parent = nullptr);
    // "Thème … · texte … · animations oui|non" from the preferences in force.
    static QString resumeAffichage();

    // Pushes page; when it closes, rebuilds this page (the PIN state…).
    QCoro::Task<> ouvrir(ui::Page *page);
    // The sign-out flow: the warning, then the sign-out; the queue stays.
    QCoro::Task<> deconnecter();
    // The maker-staff check's answer, none while it has not answered.
    std::optional<bool> admin() const { return m_admin; }

protected:
    void construire() override;

private:
    QCoro::Task<> verifierAdmin();
    std::optional<bool> m_admin;
};

// A page that will come in a later version: its title and a short note.
class PageAVenir : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit PageAVenir(const QString &titre, QWidget *parent = nullptr);

protected:
    void construire() override;
};

// The signed-in account: initial in a circle, name, and for an account
// made by an invitation code the line that says it is tied to this device.
class EnteteCompte : public QFrame
{
    Q_OBJECT
public:
    explicit EnteteCompte(QWidget *parent = nullptr);
};

namespace parametres {
// The maker's logo scaled to fit a square of taille logical pixels. The
// picture is decoded once per run, the first time it is needed.
QPixmap logoVelmor(int taille);
// How many times the logo's bytes were decoded in this run.
int decodagesLogo();
} // namespace parametres

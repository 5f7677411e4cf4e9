#pragma once
// What acts on an organisation as a whole: its actions sheet (open it,
// rename it and change its logo, put it in the trash), the secured
// confirmation by name and password, the renaming page, and the trash of
// organisations. The decisions are in organisations/actions_org.h.

#include "base/json.h"
#include "organisations/ui/images.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;
namespace ui {
class Carte;
class Flux;
} // namespace ui

namespace organisations {

// The sheet of an organisation's actions: "Ouvrir", then for a user allowed
// to manage it "Modifier le nom et le logo" and "Mettre à la corbeille",
// for others their role. Completes once the opened page is closed or the
// move to the trash is done.
QCoro::Task<> actionsOrg(QWidget *contexte, Json org);

// Confirms a dangerous action: the organisation's name typed (trimmed,
// lower case; accents must match) and the account password, checked by
// signing in again. True when both hold; shows its own messages.
QCoro::Task<bool> confirmerSecurise(
    QWidget *contexte, QString action, QString nom, QString avertissement, QString titre);

// Capitalises the first letter of each word of champ as it is typed.
void capitaliserEnSaisie(QLineEdit *champ);

} // namespace organisations

// Renames the organisation, sets its variant and its logo; works offline
// (queued). Closes with true after a save.
class ModifierOrgPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit ModifierOrgPage(Json org, QWidget *parent = nullptr);
    QCoro::Task<> enregistrer();

private:
    Json m_org;
    std::optional<QString> m_logo;
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_variante = nullptr;
    QPushButton *m_enregistrer = nullptr;
    bool m_occupe = false;
};

// The organisations in the trash: restore them (queued, works offline) or
// delete them for good (on the server, after the secured confirmation).
class CorbeillePage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit CorbeillePage(QWidget *parent = nullptr);
    void recharger();
    void reconstruire() override { recharger(); }
    QCoro::Task<> restaurer(Json org);
    QCoro::Task<> supprimer(Json org);

private:
    void definirOccupe(bool oui);
    // The parts of the list: the empty trash, or one card per organisation.
    void corbeilleVide();
    ui::Carte *carteCorbeille(const Json &org);
    void boutonsCorbeille(const Json &org, ui::Carte *carte, ui::Flux *rangee);
    void ligneRoleCorbeille(const Json &org, ui::Carte *carte, ui::Flux *rangee);
    bool m_occupe = false;
};

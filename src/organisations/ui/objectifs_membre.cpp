/*
 * Shows one member's savings goals as a column of cards, and lets those with the right add a goal
 * or close one. EtatObjectifs holds the list; ObjectifsMembre draws it and redraws everything each
 * time the state emits change. A write goes to the network alone, then the list is read again
 * through actualiser, so the screen changes by that reload and not by editing the list in place.
 * Reads fall back on the last copy kept on the device, whereas writes have no such fallback. Much
 * of this runs in coroutines, which is why pointers are guarded across each wait.
 */
#include "organisations/ui/objectifs_membre.h"
#include "platform/ui/champ_lu.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Reading, adding and changing a status all go through requete, so this one value governs the
// three.
constexpr int kDelaiObjectifs = 15;

// The progress bar with rounded ends.
class BarreObjectif : public QWidget
{
public:
    BarreObjectif(double f, QWidget *parent) : QWidget(parent), m_f(f)
    {
        setObjectName(QStringLiteral("progression"));
        setFixedHeight(10);
        // The fraction as received, before the minimum width that painting applies.
        setProperty("avancement", f);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::couleurBordure());
        p.drawRoundedRect(rect(), 5, 5);
        // At zero only the track shows. Above it the fill is at least 10 wide, twice the corner
        // radius, so its ends stay round: on a bar 200 wide, 0.02 gives 4 and is drawn as 10,
        // while 0.5 gives 100.
        if (m_f > 0) {
            QRectF r = rect();
            r.setWidth(std::max(10.0, r.width() * m_f));
            p.setBrush(theme::em());
            p.drawRoundedRect(r, 5, 5);
        }
    }

private:
    double m_f;
};

// tache is taken by value so that it lives in the coroutine's frame. Failures are not caught here;
// they come out at the caller's co_await, where charger turns to its copy and the two writes make
// a sentence of them.
QCoro::Task<Json> requete(std::function<QCoro::Task<Json>()> tache)
{
    auto t = Local::net<Json>(std::move(tache), kDelaiObjectifs);
    co_return co_await std::move(t);
}

} // namespace

EtatObjectifs::EtatObjectifs(Json org, QString membreId, QObject *parent)
    : QObject(parent), m_org(std::move(org)), m_membreId(std::move(membreId))
{}

// Tries the network first and overwrites the copy with what came back. The caller gets an array in
// each case and cannot tell a fresh list from an old one.
QCoro::Task<Json> EtatObjectifs::charger()
{
    // The key and the member's id are taken before the first wait. Nothing after it touches a
    // member of the object, so this can run to its end even if the state is destroyed meanwhile.
    const QString cle = this->cle();
    const Json membre = Json(u8(m_membreId));
    try {
        auto t = requete([membre]() { return objectifs::lire(membre); });
        Json lignes = Local::liste(co_await std::move(t));
        Local::ecrire(cle, lignes);
        co_return lignes;
    } catch (...) {
        // Offline or refused: the last list read, without a word.
    }
    // A copy that is missing, is not an array or cannot be read ends as an empty list.
    try {
        const JsonPtr copie = Local::lire(cle);
        if (copie && copie->is_array())
            co_return Local::liste(*copie);
    } catch (...) {}
    co_return Json::array();
}

// m_charge becomes true even when the network failed, since charger then answers with the copy or
// an empty list. If the object died during the wait, its members are left untouched.
QCoro::Task<> EtatObjectifs::actualiser()
{
    QPointer<EtatObjectifs> garde(this);
    m_enCours = true;
    auto t = charger();
    Json l = co_await std::move(t);
    if (!garde)
        co_return;
    m_liste = std::move(l);
    m_charge = true;
    m_enCours = false;
    // Comes last because construire, connected to it, reads the list straight away.
    emit change();
}

ObjectifsMembre::ObjectifsMembre(EtatObjectifs *etat, objectifs::Epargne epargne, QWidget *parent)
    : QWidget(parent), m_etat(etat), m_epargne(std::move(epargne))
{
    setObjectName(QStringLiteral("objectifs"));
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(8);
    // With this as the context, the connection ends with the widget, even if the state lives
    // longer.
    connect(etat, &EtatObjectifs::change, this, [this]() { construire(); });
    construire();
}

// Rebuilds the whole column rather than comparing old and new goals. If the state is gone, the
// column stays empty.
void ObjectifsMembre::construire()
{
    ui::vider(this);
    // A widget accepts one layout only, so the former one has to be gone before this one is
    // created.
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(8);
    if (!m_etat)
        return;
    // Governs both the card menus and the add button. ajouter and statut ask again when they run,
    // as the answer may have changed since the drawing.
    const bool gerer = objectifs::peutGererObjectifs(m_etat->org());
    for (const Json &o : objectifs::visibles(m_etat->liste())) {
        auto *k = new ui::Carte(this);
        k->setObjectName(QStringLiteral("objectif"));
        auto *l = new QVBoxLayout(k);
        l->setContentsMargins(14, 10, 10, 12);
        l->setSpacing(6);
        auto *haut = new QHBoxLayout;
        auto *titre = ui::texte(ui::Role::Valeur, json::valeurTexte(o, "titre"), k);
        titre->setObjectName(QStringLiteral("titre"));
        haut->addWidget(titre, 1);
        // "atteint" gets the trophy, "en_cours" gets the menu if the right is there, and any other
        // status gets neither.
        const QString statutObjectif = json::texte(o, "statut");
        if (statutObjectif == QLatin1String("atteint")) {
            auto *t = new QLabel(k);
            t->setObjectName(QStringLiteral("trophee"));
            t->setPixmap(ui::imageIcone(QStringLiteral("emoji_events"), theme::dore(), 22));
            t->setToolTip(QStringLiteral("Objectif atteint"));
            haut->addWidget(t);
        } else if (statutObjectif == QLatin1String("en_cours") && gerer) {
            auto *m = new QToolButton(k);
            m->setObjectName(QStringLiteral("menu"));
            m->setText(QStringLiteral("⋮"));
            m->setAccessibleName(QStringLiteral("Actions de l'objectif"));
            m->setAutoRaise(true);
            m->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(m);
            // The goal is captured by copy, since the loop's reference is long gone when the
            // action fires. The returned task is dropped, but the coroutine keeps running by
            // itself.
            menu->addAction(
                QStringLiteral("Objectif atteint"), this, [this, o]() { statut(o, QStringLiteral("atteint")); });
            menu->addAction(
                QStringLiteral("Abandonner"), this, [this, o]() { statut(o, QStringLiteral("abandonne")); });
            m->setMenu(menu);
            haut->addWidget(m);
        }
        l->addLayout(haut);
        l->addWidget(new BarreObjectif(objectifs::avancementObjectif(o, m_epargne), k));
        auto *ligne = ui::texte(ui::Role::PetiteNote, objectifs::ligneCarte(o, m_epargne), k);
        ligne->setObjectName(QStringLiteral("ligne"));
        l->addWidget(ligne);
        m_colonne->addWidget(k);
    }
    if (gerer) {
        auto *b = new ui::BoutonTexte(QStringLiteral("Ajouter un objectif d'épargne"), this, QStringLiteral("flag"));
        b->setObjectName(QStringLiteral("ajouterObjectif"));
        connect(b, &QPushButton::clicked, this, [this]() { ajouter(); });
        m_colonne->addWidget(b, 0, Qt::AlignLeft);
    }
    // Qt does not show at once a child added to a parent already on screen, so the direct children
    // are shown here and bring their contents with them. Before the first showing this is not
    // needed: they appear with the parent.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (isVisible())
            w->show();
}

namespace {

// The currency chips, the chosen one first; devise and dessiner live as long
// as the dialog.
void pucesDeviseObjectif(ui::DialogueSaisie *d, QString &devise, std::function<void()> &dessiner,
    const objectifs::Epargne &epargne, const Json &org)
{
    auto *puces = new QWidget(d);
    puces->setObjectName(QStringLiteral("devises"));
    auto *flux = new ui::Flux(puces, 8);
    auto *groupe = new QButtonGroup(d);
    // The chips redrawn with the chosen currency first.
    dessiner = [=, &devise, &dessiner]() {
        // deleteLater leaves the old chips alive until control returns to the event loop. Taking
        // them out of the group first keeps the old checked chip from competing with the new one.
        for (QAbstractButton *b : groupe->buttons()) {
            groupe->removeButton(b);
            b->deleteLater();
        }
        for (const QString &code : objectifs::devisesProposees(devise, epargne, org)) {
            auto *p = new ui::Puce(code, ui::Puce::Choix, puces);
            p->setCheckable(true);
            p->setChecked(code == devise);
            groupe->addButton(p);
            flux->addWidget(p);
            QObject::connect(p, &QPushButton::clicked, d, [&devise, &dessiner, code]() {
                if (code == devise)
                    return;
                devise = code;
                dessiner(); // the old chips go later, not under the click
            });
        }
    };
    dessiner();
    d->corps()->addWidget(puces);
}

// "Date visée (facultatif)": the day chosen lands in dateCible, which lives
// as long as the dialog.
void boutonDateObjectif(ui::DialogueSaisie *d, std::optional<QDate> &dateCible)
{
    auto *date = new ui::BoutonTexte(QStringLiteral("Date visée (facultatif)"), d, QStringLiteral("calendar_today"));
    date->setObjectName(QStringLiteral("date"));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter typed in a field
    // could then open the calendar.
    date->setAutoDefault(false);
    QObject::connect(date, &QPushButton::clicked, d, [d, date, &dateCible]() -> QCoro::Task<> {
        // The captures live in the closure held by the connection, which goes with the button.
        // After the wait, only this local pointer may be consulted until it confirms the button
        // still exists.
        QPointer<QPushButton> g(date);
        const QDate aujourdhui = credits::aujourdhui();
        auto t = ui::choisirDate(
            d, QStringLiteral("Date visée"), aujourdhui, aujourdhui.addDays(3650), aujourdhui.addDays(90));
        const std::optional<QDate> j = co_await std::move(t);
        // Without a chosen day, an earlier choice and its label stay as they were.
        if (!g || !j)
            co_return;
        dateCible = *j;
        g->setText(QStringLiteral("Pour le ") + credits::dateFr(credits::jour(*j)));
    });
    d->corps()->addWidget(date, 0, Qt::AlignLeft);
}

// One try of the goal's dialog: the row as typed refused, or written (a
// failure said with the goal's own words; nothing is kept on the device).
QCoro::Task<std::optional<QString>> enregistrerObjectif(objectifs::Insertion ins)
{
    if (!ins.refus.isEmpty())
        co_return ins.refus;
    try {
        const Json ligne = ins.ligne;
        auto ecriture = requete([ligne]() { return objectifs::enregistrer(ligne); });
        co_await std::move(ecriture);
    } catch (...) {
        co_return horsligne::echecAppel(
            QStringLiteral("Objectif non enregistré : %1. Il faut une connexion Internet."), std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> ObjectifsMembre::ajouter()
{
    if (!m_etat || !objectifs::peutGererObjectifs(m_etat->org()))
        co_return;
    QPointer<ObjectifsMembre> garde(this);
    QPointer<EtatObjectifs> etat = m_etat;
    const Json org = m_etat->org();
    // devise, dateCible and dessiner are bound by reference in the dialog's closures. They live in
    // this coroutine's frame, which must therefore outlast the dialog's use of them.
    QString devise = objectifs::deviseInitiale(m_epargne, org);
    std::optional<QDate> dateCible;

    auto *d =
        new ui::DialogueSaisie(this, QStringLiteral("Nouvel objectif d'épargne"), QString(), QStringLiteral("Ajouter"));
    d->setObjectName(QStringLiteral("DialogueObjectif"));
    QLineEdit *titre = d->ajouterChamp(QStringLiteral("Pour quoi ? (frais scolaires, commerce…)"));
    titre->setObjectName(QStringLiteral("titre"));
    ui::bornerChamp(titre, "titre");
    QLineEdit *montant = d->ajouterChamp(QStringLiteral("Montant visé"));
    montant->setObjectName(QStringLiteral("montant"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The amount says what does not read when left, and "Ajouter" keeps the
    // dialog open with it.
    ui::ChampLu *lu = ui::lireChamp(montant, [&devise](const QString &t) {
        return objectifs::lectureMontantVise(t, devise);
    })->raisonSousLeChamp();
    d->definirVerification(ui::ChampLu::verificationDialogue({lu}));
    std::function<void()> dessiner;
    pucesDeviseObjectif(d, devise, dessiner, m_epargne, org);
    boutonDateObjectif(d, dateCible);

    // One id per dialog: a retry after a lost answer finds the row it made.
    const QString id = horsligne::nouvelId();
    // Refused, the dialog stays open with what was typed and why.
    auto geste = ui::tenirOuvert(
        d,
        [&org, etat, titre, montant, &devise, &dateCible, id]() {
            // The fields are read anew at each try, so a correction is taken up while id stays the
            // same. The state's pointer is used here, hence the second closure, which reports
            // whether it still exists.
            return enregistrerObjectif(objectifs::ligneObjectif(
                json::texte(org, "id"), etat->membreId(), titre->text(), montant->text(), devise, dateCible, id));
        },
        [etat]() { return !etat.isNull(); });
    const bool fait = co_await std::move(geste);
    // A dialog closed without a write leaves the list alone.
    if (fait && garde && etat)
        co_await etat->actualiser();
}

// Both arguments are taken by value because the menu action that supplied them can disappear
// during the wait, when a reload rebuilds the cards.
QCoro::Task<> ObjectifsMembre::statut(Json objectif, QString code)
{
    if (!m_etat || !objectifs::peutGererObjectifs(m_etat->org()))
        co_return;
    QPointer<ObjectifsMembre> garde(this);
    QPointer<EtatObjectifs> etat = m_etat;
    std::exception_ptr echec;
    try {
        const Json id = objectif.value("id", Json());
        auto maj = requete([id, code]() { return objectifs::changerStatut(id, code); });
        co_await std::move(maj);
    } catch (...) {
        // The sentence alone, over the sheet still shown.
        echec = std::current_exception();
    }
    if (echec) {
        // The message needs the widget; if it has gone, the failure is dropped and the list is not
        // reloaded.
        if (garde)
            appli::msg(this, horsligne::lisible(echec));
        co_return;
    }
    // The widget's survival is not required here: the state is a separate object and may still
    // have the new status to load.
    if (etat)
        co_await etat->actualiser();
}

/*
 * Lets a tester rate the application, choose a topic, write a notice and send it, and lists the
 * notices already sent. What is typed or chosen is copied at once into members, and construire
 * lays the widgets out from them, so the page can be rebuilt at any moment without losing the
 * draft. envoyer and recharger are coroutines that change those members and then rebuild. Both can
 * resume after the page is gone, so they check a QPointer after waiting and before touching it.
 */
#include "settings/ui/avis_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/miseajour.h"
#include "pages/messages.h"
#include "pages/table_rangees.h"
#include "platform/ui/champ_borne.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "settings/avis.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

AvisPage::AvisPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Donner mon avis"), parent)
{
    setObjectName(QStringLiteral("AvisPage"));
    // The notice gets its id before it is sent. It is kept when a sending fails, so a retry
    // carries the same id, and is replaced only after a success.
    m_idAvis = horsligne::nouvelId();
    auto *envoi = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), this);
    connect(envoi, &QShortcut::activated, this, [this]() { envoyer(); });
    barre()->ajouterActualisation([this]() { recharger(); });
    demarrer();
    // Started without being awaited: the page is usable while the list is on its way, and
    // recharger rebuilds it on arrival.
    recharger();
}

QCoro::Task<Json> AvisPage::charger()
{
    try {
        const QString moi = Local::utilisateurActuel();
        // Without a known user there is nothing to ask for, so no request is made.
        if (moi.isEmpty())
            co_return Json::array();
        // The user's id is captured by value, so the reading does not depend on the page still
        // being there.
        std::function<QCoro::Task<Json>()> lecture = [moi]() { return avis::lireMiens(moi); };
        auto tache = Local::net<Json>(std::move(lecture), 15);
        const Json r = co_await std::move(tache);
        co_return Local::liste(r);
    } catch (...) {
        // Offline or refused: the list simply shows nothing yet.
        co_return Json::array();
    }
}

QCoro::Task<> AvisPage::recharger()
{
    QPointer<AvisPage> garde(this);
    auto tache = charger();
    Json l = co_await std::move(tache);
    // The page may have been closed during the wait; from here on, touching a member would use a
    // destroyed object.
    if (!garde)
        co_return;
    m_mesAvis = std::move(l);
    m_chargee = true;
    reconstruire();
}

QCoro::Task<> AvisPage::envoyer()
{
    // The disabled button is not enough to prevent a second sending, because the Ctrl+Return
    // shortcut calls this method directly.
    if (m_envoi)
        co_return;
    if (const auto refus = avis::refusTexte(m_texte)) {
        appli::msg(this, *refus);
        co_return;
    }
    QPointer<AvisPage> garde(this);
    m_envoi = true;
    // The button and the busy ring read m_envoi only when they are built, so each change of it
    // needs a rebuild to show.
    reconstruire();
    Json ligne = avis::ligneAvis(m_note, m_rubrique, m_texte, m_contact);
    ligne["id"] = u8(m_idAvis);
    std::exception_ptr echec;
    try {
        // The row is copied into the function, so typing during the sending does not change what
        // is sent.
        std::function<QCoro::Task<Json>()> insertion = [ligne]() { return avis::envoyer(ligne); };
        auto tache = Local::net<Json>(std::move(insertion), 20);
        co_await std::move(tache);
    } catch (...) {
        // Kept aside rather than handled here, so that the check on the page and the reset of
        // m_envoi are written once, for success and failure alike.
        echec = std::current_exception();
    }
    if (!garde)
        co_return;
    m_envoi = false;
    if (echec) {
        // The text, the rating and the id are left as they were: the tester can simply send again.
        reconstruire();
        appli::msg(this, avis::messageEchec(echec));
        co_return;
    }
    // Only the text and the rating start afresh; the topic and the consent to be contacted stay
    // for the next notice. The rebuild below is what empties the field and the stars.
    m_texte.clear();
    m_note = 0;
    m_idAvis = horsligne::nouvelId();
    reconstruire();
    appli::msg(this, QStringLiteral("Merci ! Ton avis est arrivé chez Velmor."));
    auto r = recharger();
    co_await std::move(r);
}

void AvisPage::keyPressEvent(QKeyEvent *e)
{
    // 1 to 5 rate while a star has the focus.
    if (focusWidget() && focusWidget()->objectName().startsWith(QLatin1String("etoile_")) && e->key() >= Qt::Key_1
        && e->key() <= Qt::Key_5) {
        // The key codes of the digits follow each other, so Key_3 minus Key_0 is 3 and finds
        // "etoile_3". Going through click() runs the same code as the mouse: it sets the note and
        // repaints the stars.
        if (auto *b = findChild<QToolButton *>(QStringLiteral("etoile_") + QString::number(e->key() - Qt::Key_0)))
            b->click();
        // The key stops here; passing it on would let the base class handle it a second time.
        return;
    }
    reglages::PageReglage::keyPressEvent(e);
}

void AvisPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    reglages::note(c, p,
        QStringLiteral("Tu utilises une version de test de Nuvra (v") + QString::fromLatin1(MiseAJour::version)
            + QStringLiteral(
                "). Dis-nous ce qui marche, ce qui coince et ce qui manque : chaque avis est lu par Velmor."));

    etoilesNote(c, p);
    pucesRubrique(c, p);
    champAvis(c, p);
    contactEtEnvoi(c, p);
    mesAvisEnvoyes(c, p);
}

void AvisPage::etoilesNote(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Ta note"));
    auto *etoiles = new QHBoxLayout();
    QList<QToolButton *> boutons;
    for (int n = 1; n <= 5; ++n) {
        auto *b = new QToolButton(p);
        b->setObjectName(QStringLiteral("etoile_") + QString::number(n));
        b->setToolTip(QString::number(n) + QStringLiteral(" sur 5"));
        b->setAccessibleName(QString::number(n) + QStringLiteral(" sur 5"));
        b->setAutoRaise(true);
        b->setIconSize(QSize(36, 36));
        b->setFocusPolicy(Qt::StrongFocus);
        boutons << b;
        etoiles->addWidget(b);
    }
    etoiles->addStretch(1);
    // The list of buttons is captured by value because the click handlers run long after this
    // method has returned. With a note of 3, the indexes 0, 1 and 2 get the full star; with 0 all
    // five are outlined.
    const auto peindre = [boutons, this]() {
        for (int i = 0; i < boutons.size(); ++i)
            boutons[i]->setIcon(
                ui::icone(i < m_note ? QStringLiteral("star") : QStringLiteral("star_border"), theme::dore(), 36));
    };
    peindre();
    for (int i = 0; i < boutons.size(); ++i)
        connect(boutons[i], &QToolButton::clicked, this, [this, i, peindre]() {
            // Index 0 is the first star, hence the + 1. Only the icons are repainted, without a
            // rebuild, so the focus stays on the star and the digit keys keep working.
            m_note = i + 1;
            peindre();
        });
    c->addLayout(etoiles);
}

void AvisPage::pucesRubrique(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Sur quelle partie ?"));
    auto *groupe = new QButtonGroup(p);
    auto *flux = new ui::Flux(nullptr, 6);
    for (const QString &r : avis::rubriques()) {
        auto *puce = new ui::Puce(r, ui::Puce::Choix, p);
        puce->setObjectName(QStringLiteral("rubrique_") + r);
        puce->setCheckable(true);
        // Set before the signal is connected, so restoring the choice does not run the handler.
        puce->setChecked(r == m_rubrique);
        groupe->addButton(puce);
        // The group is exclusive, so one choice fires twice: false for the chip left and true for
        // the new one. Only the true one may write m_rubrique.
        connect(puce, &QPushButton::toggled, this, [this, r](bool oui) {
            if (oui)
                m_rubrique = r;
        });
        flux->addWidget(puce);
    }
    c->addLayout(flux);
}

// The text, cut at its longest, and the count of its characters.
void AvisPage::champAvis(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Ton avis"));
    m_champ = new QPlainTextEdit(p);
    m_champ->setObjectName(QStringLiteral("texteAvis"));
    m_champ->setPlaceholderText(QStringLiteral("Ce que tu faisais, ce qui s'est passé, ce que tu attendais…"));
    m_champ->setAccessibleName(QStringLiteral("Ton avis"));
    // Tab moves on to the next control instead of being typed into the text, so the keyboard can
    // leave the field.
    m_champ->setTabChangesFocus(true);
    // A rebuild creates a new field, so the draft is put back from m_texte. This precedes the
    // textChanged connection, which is why the counter's first text is set by hand below.
    m_champ->setPlainText(m_texte);
    const int ligne = m_champ->fontMetrics().lineSpacing();
    // Between four and ten lines of the current font, plus 16 pixels: with a spacing of 20, from
    // 96 to 216.
    m_champ->setMinimumHeight(ligne * 4 + 16);
    m_champ->setMaximumHeight(ligne * 10 + 16);
    c->addWidget(m_champ);
    auto *compteur = new QLabel(p);
    compteur->setObjectName(QStringLiteral("compteur"));
    compteur->setAlignment(Qt::AlignRight);
    compteur->setFont(ui::police(0.8));
    ui::teinter(compteur, theme::gris());
    compteur->setText(QStringLiteral("%1/%2").arg(ui::caracteres(m_texte)).arg(avis::longueurMax));
    c->addWidget(compteur);
    // Bounded in characters as the server counts them; a paste beyond says
    // how much was left out.
    if (ui::BorneTexte *borne = ui::bornerChamp(m_champ, avis::longueurMax))
        borne->sansCompteur();
    connect(m_champ, &QPlainTextEdit::textChanged, this, [this, compteur]() {
        // Copied at each change, since envoyer and the next rebuild read m_texte and not the
        // field.
        m_texte = m_champ->toPlainText();
        compteur->setText(QStringLiteral("%1/%2").arg(ui::caracteres(m_texte)).arg(avis::longueurMax));
    });
}

// Whether Velmor may answer, then the send button (a busy ring while it sends).
void AvisPage::contactEtEnvoi(QVBoxLayout *c, QWidget *p)
{
    reglages::rangeeInterrupteur(c, p, QStringLiteral("Velmor peut me contacter à ce sujet"), QString(), m_contact,
        [this](bool oui) { m_contact = oui; });

    auto *rangeeEnvoi = new QHBoxLayout();
    auto *bouton = new ui::BoutonPlein(QStringLiteral("Envoyer à Velmor"), p);
    bouton->setObjectName(QStringLiteral("envoyerAvis"));
    bouton->setToolTip(QStringLiteral("Ctrl+Entrée"));
    // Fixed when the button is built: envoyer has to rebuild the page for it to be enabled again.
    bouton->setEnabled(!m_envoi);
    if (!m_envoi)
        bouton->setIcon(ui::icone(QStringLiteral("send"), theme::texte(), 18));
    connect(bouton, &QPushButton::clicked, this, [this]() { envoyer(); });
    rangeeEnvoi->addWidget(bouton);
    if (m_envoi) {
        QProgressBar *anneau = ui::barreOccupee(p, QStringLiteral("envoiEnCours"));
        anneau->setMaximumWidth(120);
        rangeeEnvoi->addWidget(anneau);
    }
    rangeeEnvoi->addStretch(1);
    c->addLayout(rangeeEnvoi);
}

void AvisPage::mesAvisEnvoyes(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Mes avis envoyés"));
    // Also true for a null Json, so the note is shown as well while no list has been loaded.
    if (m_mesAvis.empty()) {
        reglages::note(c, p, QStringLiteral("Aucun pour le moment."))->setObjectName(QStringLiteral("aucunAvis"));
        return;
    }
    ui::TableRangees *t = reglages::tableListe(
        c, p, QStringLiteral("mesAvis"), {QStringLiteral("Avis"), QStringLiteral("Détails")}, int(m_mesAvis.size()));
    // The table was created with as many rows as the list has entries, so r stays within it.
    int r = 0;
    for (const Json &l : m_mesAvis) {
        reglages::cellule(t, r, 0, avis::titre(l), QIcon());
        reglages::cellule(t, r, 1, avis::sousTitre(l), QIcon());
        ++r;
    }
    // Nothing to act on here: no line stands out until one is chosen.
    t->clearSelection();
    // Comes after the cells are filled, so that it works on their final content.
    t->ajuster();
}

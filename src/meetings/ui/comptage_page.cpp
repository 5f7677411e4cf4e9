/*
 * Checks one cash box: shows the amount its movements lead to, takes the amount really counted and
 * queues the result as an operation. Each load or change of box rebuilds the whole body and sets
 * the members that describe the drawing (box, currency, decimals, expected amount), which the gap
 * line and the save then read. The typed texts are mirrored in two members, since the fields do
 * not survive a redraw. The save is a coroutine guarded by m_enCours, and it closes the page when
 * the queueing succeeds.
 */
#include "meetings/ui/comptage_page.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/caisse_vue.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "meetings/comptage.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsComptage()
{
    PageOrg::Options o;
    o.devises = true;
    o.suivreSynchro = false; // a count being typed is never redrawn under the user
    o.largeurMax = 760;
    return o;
}

// Both parameters are taken by value, so they live in the coroutine's own frame across the wait.
// The exception is thrown inside the coroutine and so reaches whoever awaits the task.
QCoro::Task<> empilerComptage(Json op, bool utilisateur)
{
    // A count names who made it: nobody signed in, nothing is queued.
    if (!utilisateur)
        throw ErreurAuth(QStringLiteral("Auth session missing!"), 401);
    co_await Local::empiler(std::move(op));
}

} // namespace

ComptagePage::ComptagePage(Json org, std::optional<QString> caisseId, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Contrôle de caisse"), optionsComptage(), parent),
      m_caisseChoisie(std::move(caisseId))
{
    setObjectName(QStringLiteral("ComptagePage"));
}

// A missing or null "caisse_id" leaves the choice open, and dessiner then looks for the default
// box. The key is removed from a copy, so the caller's row is left as it was.
ComptagePage *ComptagePage::depuisRegistre(const Json &org)
{
    Json o = org;
    std::optional<QString> id;
    if (o.is_object() && o.contains("caisse_id")) {
        if (!o.at("caisse_id").is_null())
            id = json::valeurTexte(o, "caisse_id");
        o.erase("caisse_id");
    }
    return new ComptagePage(std::move(o), id);
}

// The argument is not used: dessiner reads donnees() itself, as it also runs without a new load
// when another box is picked.
void ComptagePage::afficher(const DonneesOrg &)
{
    // The page's own entries stay across a refresh (F5).
    dessiner();
}

// Text made of blanks alone is no entry. m_enCours is still set when a successful save closes the
// page, so the texts just queued no longer count as pending.
bool ComptagePage::saisieEnCours() const
{
    return !m_enCours && (!m_texteCompte.trimmed().isEmpty() || !m_texteExplication.trimmed().isEmpty());
}

void ComptagePage::dessiner()
{
    // The fields must be read before viderCorps clears the body that holds them.
    if (m_compte)
        m_texteCompte = m_compte->text();
    if (m_explication)
        m_texteExplication = m_explication->text();
    viderCorps();
    // Reset at once, because majEcart and enregistrer test these pointers before using them. When
    // there is no box to show, they stay null.
    m_choix = nullptr;
    m_compte = m_explication = nullptr;
    m_ecart = m_refus = nullptr;
    m_bouton = nullptr;

    const DonneesOrg &d = donnees();
    const Json actives = comptage::caissesActives(d.caisses());
    // Filled only when nothing was chosen, so that a refresh stays on the same box instead of
    // going back to the default.
    if (!m_caisseChoisie)
        m_caisseChoisie = caisse::caisseParDefaut(actives);
    const Json *montree = comptage::caisseMontree(actives, m_caisseChoisie);
    if (!montree) {
        dessinerSansCaisse();
        return;
    }
    // Copied, because actives, in which the box was looked up, ends with this call while the save
    // needs the box later.
    m_caisse = *montree;
    const QString id = json::valeurTexte(m_caisse, "id");
    m_devise = json::valeurTexte(m_caisse, "devise_code");
    m_decimales = devisesChargees() ? devises().decimalesDe(m_devise) : 2;
    const auto parDefaut = caisse::caisseParDefautDevise(actives, m_devise);
    // The third argument says whether this box is the default one of its currency; it is false
    // when that currency has no default. The result is a whole number of the currency's smallest
    // units: with 2 decimals, 1250 stands for 12.50.
    m_attendu = caisse::attenduEnCaisse(d.mouvements(), id, parDefaut && *parDefaut == id, m_devise, m_decimales);

    choixDeCaisse(actives, id);
    carteAttendu();
    formulaireComptage();
    comptagesPrecedents(id);
    corps()->addStretch(1);
    montrerCorps();
    m_compte->setFocus();
}

void ComptagePage::dessinerSansCaisse()
{
    auto *vide = ui::texte(
        ui::Role::Note, QStringLiteral("Aucune caisse. Ajoute-en une dans « Caisse, fonds et dépenses »."), contenu());
    vide->setObjectName(QStringLiteral("aucuneCaisse"));
    vide->setAlignment(Qt::AlignCenter);
    // Stretches of 1 above and 2 below put the message in the upper part of the page rather than
    // in the middle.
    corps()->addStretch(1);
    corps()->addWidget(vide);
    corps()->addStretch(2);
    montrerCorps();
}

void ComptagePage::choixDeCaisse(const Json &actives, const QString &id)
{
    corps()->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Caisse"), contenu()));
    m_choix = new QComboBox(contenu());
    m_choix->setObjectName(QStringLiteral("choixCaisse"));
    m_choix->setAccessibleName(QStringLiteral("Caisse"));
    for (const Json &c : actives)
        m_choix->addItem(json::valeurTexte(c, "nom") + QStringLiteral(" · ") + json::valeurTexte(c, "devise_code"),
            json::valeurTexte(c, "id"));
    m_choix->setCurrentIndex(m_choix->findData(id));
    // activated is sent for a user's choice, not by setCurrentIndex, so selecting the current box
    // above starts no redraw.
    connect(m_choix, &QComboBox::activated, this, [this](int i) {
        m_caisseChoisie = m_choix->itemData(i).toString();
        // dessiner clears the body that holds this very combo box, so it is queued to run after
        // the signal handler has returned.
        QMetaObject::invokeMethod(
            this, [this]() { dessiner(); }, Qt::QueuedConnection);
    });
    corps()->addWidget(m_choix);
}

void ComptagePage::carteAttendu()
{
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("carteAttendu"));
    auto *rang = new QHBoxLayout(carte);
    rang->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Argent attendu"), carte), 1);
    auto *attendu = new QLabel(Montant(m_attendu, m_devise, m_decimales).texte(), carte);
    attendu->setObjectName(QStringLiteral("attendu"));
    attendu->setFont(ui::police(18.0 / 14.0, QFont::Bold));
    ui::teinter(attendu, theme::em());
    rang->addWidget(attendu, 0, Qt::AlignRight | Qt::AlignVCenter);
    corps()->addWidget(carte);
}

// Each saved text is put back before its textChanged is connected, so restoring it does not run
// the handlers. The closing call to majEcart then sets the refusal and gap lines, once both labels
// exist.
void ComptagePage::formulaireComptage()
{
    m_compte = ui::ajouterChampEtiquete(
        corps(), QStringLiteral("Argent réellement compté (") + m_devise + QLatin1Char(')'), contenu());
    m_compte->setObjectName(QStringLiteral("compte"));
    m_compte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_compte->setText(m_texteCompte);
    connect(m_compte, &QLineEdit::returnPressed, this, [this]() { lancerEnregistrement(); });
    // A count the box's currency cannot hold (finer than its minor unit) is
    // said under the field as it is typed; any other text that is no count
    // ("abc", "5.000", a negative) once the field is left, framed red. An
    // empty field is only refused by the save.
    auto *lu = ui::lireChamp(m_compte, [this](const QString &t) {
        return t.trimmed().isEmpty() ? QString() : comptage::lireCompte(t, m_devise, m_decimales).refus;
    });
    connect(lu, &ui::ChampLu::refusChange, this, [this]() { majEcart(); });
    connect(m_compte, &QLineEdit::textChanged, this, [this, lu](const QString &t) {
        // Stored first, because majEcart works from m_texteCompte and not from the field.
        m_texteCompte = t;
        // A text put in place (cleared, restored) that is a count takes the
        // frame away; one typed is judged when the field is left.
        if (!lu->refus().isEmpty() && (t.trimmed().isEmpty() || comptage::lireCompte(t, m_devise, m_decimales).ok()))
            lu->lire();
        majEcart();
    });
    // Drawn again (another box, F5): a refused text is framed again at once.
    if (!m_texteCompte.trimmed().isEmpty())
        lu->lire();
    m_refus = ui::texte(ui::Role::PetiteNote, QString(), contenu(), theme::bord());
    m_refus->setObjectName(QStringLiteral("refusCompte"));
    m_refus->setWordWrap(true);
    corps()->addWidget(m_refus);

    m_ecart = ui::texte(ui::Role::Titre, QString(), contenu(), theme::em());
    m_ecart->setObjectName(QStringLiteral("ecart"));
    corps()->addWidget(m_ecart);

    m_explication = ui::ajouterChampEtiquete(
        corps(), QStringLiteral("Explication de l'écart (obligatoire s'il y en a un)"), contenu());
    m_explication->setObjectName(QStringLiteral("explication"));
    m_explication->setText(m_texteExplication);
    ui::bornerChamp(m_explication, "commentaire");
    connect(m_explication, &QLineEdit::textChanged, this, [this](const QString &t) { m_texteExplication = t; });
    connect(m_explication, &QLineEdit::returnPressed, this, [this]() { lancerEnregistrement(); });

    m_bouton = new ui::BoutonPlein(QStringLiteral("Enregistrer le comptage"), contenu());
    m_bouton->setObjectName(QStringLiteral("enregistrer"));
    m_bouton->setToolTip(QStringLiteral("Entrée"));
    // A redraw while a save is running must not offer an active button again.
    m_bouton->setEnabled(!m_enCours);
    connect(m_bouton, &QPushButton::clicked, this, [this]() { lancerEnregistrement(); });
    corps()->addWidget(m_bouton, 0, Qt::AlignLeft);
    majEcart();
}

namespace {

// The rank becomes part of the object name, comptage_0 for the first row. The colour of the
// right-hand text depends on l.ok alone.
QWidget *ligneComptagePrecedent(const comptage::LigneHistorique &l, int rang, QWidget *parent)
{
    auto *ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("comptage_%1").arg(rang));
    auto *r = new QHBoxLayout(ligne);
    r->setContentsMargins(0, 4, 0, 4);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto *t = ui::texte(ui::Role::Corps, l.titre, ligne);
    t->setObjectName(QStringLiteral("titre"));
    textes->addWidget(t);
    auto *s = ui::texte(ui::Role::PetiteNote, l.sousTitre, ligne);
    s->setObjectName(QStringLiteral("sousTitre"));
    textes->addWidget(s);
    r->addLayout(textes, 1);
    auto *droite = ui::texte(ui::Role::Fort, l.droite, ligne, l.ok ? theme::em() : theme::bord());
    droite->setWordWrap(false);
    droite->setObjectName(QStringLiteral("droite"));
    r->addWidget(droite, 0, Qt::AlignRight | Qt::AlignVCenter);
    return ligne;
}

} // namespace

void ComptagePage::comptagesPrecedents(const QString &id)
{
    auto *titre = ui::texte(ui::Role::Titre, QStringLiteral("Comptages précédents"), contenu());
    titre->setContentsMargins(0, 16, 0, 0);
    corps()->addWidget(titre);
    // The history draws on the count rows and the meetings together, then is narrowed to this box
    // by its id. Amounts use the decimals of the box shown.
    const QList<comptage::LigneHistorique> h = comptage::historique(
        caisse::comptagesAvecReunions(donnees().comptages(), donnees().reunions(), donnees().caisses()), id,
        m_decimales);
    if (h.isEmpty()) {
        auto *aucun = ui::texte(ui::Role::Note, QStringLiteral("Aucun comptage."), contenu());
        aucun->setObjectName(QStringLiteral("aucunComptage"));
        corps()->addWidget(aucun);
    }
    int i = 0;
    for (const comptage::LigneHistorique &l : h)
        corps()->addWidget(ligneComptagePrecedent(l, i++, contenu()));
}

void ComptagePage::majEcart()
{
    // This test covers m_refus too, which is created just before m_ecart. It is needed during
    // formulaireComptage: reading a restored text can signal a refusal before either label exists.
    if (!m_ecart)
        return;
    // A refusal already set on the field comes first; refusCompte is asked only when the field has
    // none.
    QString refus = m_compte ? ui::ChampLu::de(m_compte)->refus() : QString();
    if (refus.isEmpty())
        refus = comptage::refusCompte(m_texteCompte, m_devise, m_decimales).value_or(QString());
    m_refus->setText(refus);
    m_refus->setVisible(!refus.isEmpty());
    // No value means there is no gap to show, and the line is hidden. A gap of exactly 0 is a
    // value: the line stays visible and takes the colour theme::em() instead of theme::bord().
    const std::optional<qint64> e = comptage::ecartUnites(m_texteCompte, m_attendu, m_decimales);
    m_ecart->setVisible(e.has_value());
    if (!e)
        return;
    m_ecart->setText(comptage::ligneEcart(*e, m_decimales, m_devise));
    ui::teinter(m_ecart, *e == 0 ? theme::em() : theme::bord());
}

// Shared by the button and by Enter in either field. m_caisse is null until a box has been drawn,
// so there is nothing to save before that.
void ComptagePage::lancerEnregistrement()
{
    if (m_enCours || m_caisse.is_null())
        return;
    enregistrer(m_caisse, m_decimales, m_attendu);
}

// The box, decimals and expected amount come by value, so what is recorded is what was displayed
// when the save began. The two texts are read from the members instead. This method can also be
// called directly, hence its own test of m_enCours.
QCoro::Task<> ComptagePage::enregistrer(Json caisse, int decimales, qint64 attendu)
{
    if (m_enCours)
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    comptage::CadreComptage cadre;
    cadre.id = horsligne::nouvelId();
    cadre.orgId = orgId();
    cadre.utilisateur = Local::utilisateurActuel();
    cadre.aujourdhui = credits::aujourdhui();
    cadre.decimales = decimales;
    cadre.attendu = attendu;
    const comptage::Enregistrement e = comptage::preparer(caisse, m_texteCompte, m_texteExplication, cadre);
    // A refusal ends the save before m_enCours is set, so the entries stay and the button remains
    // active.
    if (e.refus) {
        // A count that is no amount is framed with its sentence, as typed.
        if (m_compte && !comptage::lireCompte(m_texteCompte, m_devise, decimales).ok())
            ui::ChampLu::verifier({ui::ChampLu::de(m_compte)});
        appli::msg(this, *e.refus);
        co_return;
    }
    // Set before the wait, so that a second click or Enter during the save returns at once and
    // cannot queue the same count twice.
    m_enCours = true;
    if (m_bouton)
        m_bouton->setEnabled(false);
    QPointer<ComptagePage> garde(this);
    const Json op = operations::comptage(orgId(), e.ligne);
    const bool utilisateur = !cadre.utilisateur.isEmpty();
    // The lambda holds copies and no pointer to the page, so the queueing itself does not use the
    // page's members.
    auto action = agir([op, utilisateur]() { return empilerComptage(op, utilisateur); });
    const bool ok = co_await std::move(action);
    // The page may have been destroyed during the wait; no member may be touched before this test.
    if (!garde)
        co_return;
    if (ok) {
        fermer(true);
        co_return;
    }
    // After a failure the typed texts are still there and the save can be tried again. The button
    // is tested because a redraw during the wait may have replaced or removed it.
    m_enCours = false;
    if (m_bouton)
        m_bouton->setEnabled(true);
}

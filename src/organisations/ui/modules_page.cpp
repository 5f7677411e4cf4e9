/*
 * Shows the module switches and the compliance sheet of one organisation and writes both back to
 * the server. afficherVue turns a server answer into m_modules, m_actifs and m_fiche, and dessiner
 * rebuilds the whole body from these three. The sheet's fields write into m_fiche as they are
 * edited, and majVerification then refreshes the dependent texts without rebuilding. A module
 * switch is written at once by basculer, while the sheet goes out as a whole from
 * enregistrerFiche. Both check the "reglages" right first, and both test a guard after waiting,
 * since the page can be closed in between.
 */
#include "organisations/ui/modules_page.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/serveur_org.h"
#include "pages/bandeaux.h"
#include "pages/messages.h"
#include "pages/agir.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What a refused write says: the backend's own message for its REST layer,
// the usual sentence otherwise.
QString messageEchec(const std::exception_ptr &e)
{
    // An exception_ptr can only be read by throwing it again and catching it by type. The empty
    // catch-all lets the other types fall through to the last line instead of escaping from here.
    try {
        std::rethrow_exception(e);
    } catch (const ErreurBackend &b) {
        return b.message();
    } catch (...) {}
    return horsligne::lisible(e);
}

} // namespace

namespace {

PageOrg::Options optionsModules()
{
    PageOrg::Options o;
    // The conformity sheet being typed would be lost by a read again: the
    // page reads when opened and after "Réessayer" only.
    o.suivreSynchro = false;
    o.actualisation = false;
    // Every change here is one call to the server, never queued.
    o.bandeauSync = false;
    o.largeurMax = 900;
    return o;
}

PageVueServeur::Lecture lectureModules(const Json &org)
{
    // Taken out and captured by value: the request runs after this function has returned, when the
    // org reference may no longer be good.
    const QString id = json::texte(org, "id");
    // Online only: the switches are read and written on the server itself.
    return PageVueServeur::Lecture{
        .requete = [id]() { return serveur_org::lireModules(id); }, .secondes = 25, .carte = true};
}

} // namespace

// The reading and the options come from free functions because they are arguments of the base
// constructor, evaluated before any part of this object exists.
ModulesPage::ModulesPage(Json org, QWidget *parent)
    : PageVueServeur(org, QStringLiteral("Modules et conformité"), lectureModules(org), optionsModules(), parent)
{
    setObjectName(QStringLiteral("modulesPage"));
}

QString ModulesPage::type() const
{
    return regles::typeCodeDe(org());
}

// Takes over one server answer and replaces what was held, edits of the sheet not saved yet
// included. "conformite" and "reglemente" are expected as arrays of which only the first element
// counts; with an empty or missing one the sheet is read from a null Json and the organisation
// counts as not regulated.
void ModulesPage::afficherVue(const DonneesOrg &, const Json &lu)
{
    const Json &catalogue = json::champ(lu, "catalogue");
    const Json &fiches = json::champ(lu, "conformite");
    const Json &orgs = json::champ(lu, "reglemente");
    // m_modules is an array whatever came in, because the drawing methods and majVerification loop
    // over its elements as modules.
    m_modules = catalogue.is_array() ? catalogue : Json::array();
    m_actifs = modules_org::actifs(json::champ(lu, "actifs"));
    m_fiche = modules_org::lireFiche(fiches.is_array() && !fiches.empty() ? fiches[0] : Json());
    // The regulated flag comes from another part of the answer than the sheet. It is set after
    // lireFiche, whose result replaces m_fiche as a whole and would wipe it in the other order.
    m_fiche.reglemente = orgs.is_array() && !orgs.empty() && json::booleen(orgs[0], "reglemente");
    m_charge = true;
    dessiner();
}

// Rebuilds the body from the members alone, without asking the server. Text already typed
// survives, because the fields have copied it into m_fiche, but the focus and the cursor position
// are lost with the old widgets.
void ModulesPage::dessiner()
{
    viderCorps();
    // The map refers to the labels of the last drawing. Emptied here, it holds only the modules
    // that get a card below.
    m_sousTitres.clear();
    corps()->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Modules"), contenu()));
    corps()->addWidget(ui::texte(
        ui::Role::PetiteNote, QStringLiteral("Active seulement ce dont l'organisation a besoin."), contenu()));
    dessinerModules(type());
    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Un module coupé disparaît de l'accueil du groupe ; ses opérations passées "
                       "restent dans l'historique."),
        contenu()));
    auto *trait = new QFrame(contenu());
    trait->setFrameShape(QFrame::HLine);
    corps()->addWidget(trait);

    corps()->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Fiche de conformité"), contenu()));
    {
        auto *r = new QHBoxLayout();
        auto *textes = new QVBoxLayout();
        textes->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Organisation réglementée"), contenu()));
        textes->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Agrément ou autorisation exigé pour l'épargne ou le crédit."), contenu()));
        r->addLayout(textes, 1);
        auto *inter = new ui::Interrupteur(contenu());
        inter->setObjectName(QStringLiteral("reglemente"));
        inter->setChecked(m_fiche.reglemente);
        // Connected after setChecked, so that showing the stored value does not run the handler.
        // Only m_fiche changes here: the server learns of it when the sheet is saved, unlike the
        // module switches, which write at once.
        connect(inter, &QAbstractButton::toggled, this, [this](bool oui) {
            m_fiche.reglemente = oui;
            majVerification();
        });
        r->addWidget(inter);
        corps()->addLayout(r);
    }
    champFiche(QStringLiteral("Statut juridique déclaré"), &m_fiche.statutJuridique, "statut_juridique", 1);
    champFiche(QStringLiteral("Numéro d'enregistrement"), &m_fiche.numeroEnregistrement, "numero_enregistrement", 1);
    champFiche(QStringLiteral("Agrément ou autorisation"), &m_fiche.agrement, "agrement", 1);
    champFiche(QStringLiteral("Autorité de supervision"), &m_fiche.autorite, "autorite", 1);
    champFiche(QStringLiteral("Textes et règles applicables"), &m_fiche.textes, "textes", 3);
    champFiche(QStringLiteral("Vérifié par (personne compétente)"), &m_fiche.verifiePar, "verifie_par", 1);
    {
        auto *r = new QHBoxLayout();
        m_date = ui::texte(ui::Role::Corps, QString(), contenu());
        m_date->setObjectName(QStringLiteral("dateVerification"));
        r->addWidget(m_date, 1);
        auto *b = new ui::BoutonTexte(QStringLiteral("Choisir la date"), contenu(), QStringLiteral("calendar_month"));
        b->setObjectName(QStringLiteral("boutonDate"));
        connect(b, &QPushButton::clicked, this, [this]() { choisirDate(); });
        r->addWidget(b);
        corps()->addLayout(r);
    }
    if (m_fiche.nouvellesColonnes)
        dessinerStatutActivite();
    m_noteVerification = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Tant que la fiche n'est pas vérifiée, les modules réglementés ne peuvent pas être activés."),
        contenu(), theme::bord());
    m_noteVerification->setObjectName(QStringLiteral("noteVerification"));
    corps()->addWidget(m_noteVerification);
    auto *enregistrer = new ui::BoutonPlein(QStringLiteral("Enregistrer la fiche"), contenu());
    enregistrer->setObjectName(QStringLiteral("enregistrerFiche"));
    connect(enregistrer, &QPushButton::clicked, this, [this]() { enregistrerFiche(); });
    corps()->addWidget(enregistrer, 0, Qt::AlignLeft);
    corps()->addWidget(new PiedPage(contenu()));
    // Comes last, once the date label and the note exist: it fills the date, created empty above,
    // and decides whether the note is visible.
    majVerification();
}

// One card per module the organisation may see, with its switch.
void ModulesPage::dessinerModules(const QString &typeOrg)
{
    // A module turned down by ligneVisible gets neither a card nor an entry in m_sousTitres, so
    // majVerification passes over it.
    for (const Json &m : m_modules) {
        if (!modules_org::ligneVisible(m, typeOrg, m_actifs))
            continue;
        const QString code = json::texte(m, "code");
        auto *carte = new ui::Carte(contenu());
        auto *l = new QHBoxLayout(carte);
        l->setContentsMargins(16, 10, 12, 10);
        auto *textes = new QVBoxLayout();
        textes->addWidget(ui::texte(ui::Role::Accent, json::texte(m, "nom"), carte));
        auto *sous = ui::texte(ui::Role::PetiteNote,
            modules_org::sousTitre(m, typeOrg, m_actifs, m_fiche.reglemente, m_fiche.verifiee()), carte);
        sous->setObjectName(QStringLiteral("sousTitre_") + code);
        m_sousTitres.insert(code, sous);
        textes->addWidget(sous);
        l->addLayout(textes, 1);
        auto *inter = new ui::Interrupteur(carte);
        inter->setObjectName(QStringLiteral("module_") + code);
        inter->setAccessibleName(json::texte(m, "nom"));
        inter->setChecked(m_actifs.contains(code));
        inter->setEnabled(modules_org::interrupteurUtilisable(m, typeOrg, m_actifs));
        // The switch follows the server: it moves only once the write passed.
        connect(inter, &QAbstractButton::clicked, this, [this, inter, m](bool voulu) {
            // Qt has already flipped the switch when clicked arrives, so it is put back first. For
            // a module that is off, a click gives voulu = true, the switch returns to off, and the
            // drawing made by basculer shows it on after a success. With toggled instead of
            // clicked, this setChecked would fire the handler again.
            inter->setChecked(!voulu);
            basculer(m, voulu);
        });
        l->addWidget(inter);
        corps()->addWidget(carte);
    }
}

// A field of the compliance sheet, one line or several.
void ModulesPage::champFiche(const QString &libelle, QString *valeur, const char *nom, int lignes)
{
    // valeur points to a member of m_fiche, which lives as long as the page, so each edit is
    // stored directly and nothing has to be collected on saving. Giving m_fiche a new value leaves
    // these addresses as they are.
    auto *t = ui::texte(ui::Role::PetiteNote, libelle, contenu());
    corps()->addWidget(t);
    if (lignes > 1) {
        auto *e = new QPlainTextEdit(*valeur, contenu());
        e->setObjectName(QString::fromUtf8(nom));
        e->setAccessibleName(libelle);
        // Tab moves on to the next field, as in the one-line fields, instead of typing a tab
        // character.
        e->setTabChangesFocus(true);
        // The height follows the font: 3 lines with a line spacing of 20 pixels give 3 × 20 + 16 =
        // 76. Longer text scrolls inside.
        e->setFixedHeight(e->fontMetrics().lineSpacing() * lignes + 16);
        ui::bornerChamp(e, nom);
        connect(e, &QPlainTextEdit::textChanged, this, [this, e, valeur]() {
            *valeur = e->toPlainText();
            majVerification();
        });
        corps()->addWidget(e);
    } else {
        auto *e = new QLineEdit(*valeur, contenu());
        e->setObjectName(QString::fromUtf8(nom));
        ui::bornerChampDansCarte(e, nom);
        e->setPlaceholderText(libelle);
        e->setAccessibleName(libelle);
        connect(e, &QLineEdit::textChanged, this, [this, valeur](const QString &t) {
            *valeur = t;
            majVerification();
        });
        // Enter saves the whole sheet from a one-line field. The field of several lines has no
        // such link, since Enter starts a new line there.
        connect(e, &QLineEdit::returnPressed, this, [this]() { enregistrerFiche(); });
        corps()->addWidget(e);
    }
}

// The regulatory status of the activity and the functions it switches off.
void ModulesPage::dessinerStatutActivite()
{
    corps()->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Statut réglementaire de l'activité"), contenu()));
    auto *rangee = new ui::Flux(nullptr, 6);
    auto *groupe = new QButtonGroup(contenu());
    groupe->setExclusive(true);
    for (const auto &[code, libelle] : modules_org::statutsActivite()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, contenu());
        p->setObjectName(QStringLiteral("statut_") + code);
        p->setCheckable(true);
        p->setChecked(m_fiche.statutActivite == code);
        groupe->addButton(p);
        const QString c = code;
        connect(p, &QPushButton::clicked, this, [this, c]() {
            m_fiche.statutActivite = c;
            // Left to the next turn of the event loop, because dessiner empties the body, and with
            // it the chip whose click is being handled. The drawing is needed for the note at the
            // bottom, whose text and colour depend on the status.
            QMetaObject::invokeMethod(
                this, [this]() { dessiner(); }, Qt::QueuedConnection);
        });
        rangee->addWidget(p);
    }
    corps()->addLayout(rangee);
    champFiche(QStringLiteral("Pays et juridiction (province, ville…)"), &m_fiche.juridiction, "juridiction", 1);
    corps()->addWidget(ui::texte(
        ui::Role::Valeur, QStringLiteral("Fonctions désactivées (interdites ou non autorisées ici)"), contenu()));
    auto *puces = new ui::Flux(nullptr, 6);
    for (const Json &m : m_modules) {
        if (!modules_org::puceFonction(m))
            continue;
        const QString code = json::texte(m, "code");
        auto *p = new ui::Puce(json::texte(m, "nom"), ui::Puce::Filtre, contenu());
        p->setObjectName(QStringLiteral("fonction_") + code);
        p->setCheckable(true);
        p->setChecked(m_fiche.desactivees.contains(code));
        connect(p, &QPushButton::toggled, this, [this, code](bool oui) {
            // Removed before it is added, so that a code stands at most once in the list, even if
            // it was already there.
            m_fiche.desactivees.removeAll(code);
            if (oui)
                m_fiche.desactivees << code;
        });
        puces->addWidget(p);
    }
    corps()->addLayout(puces);
    champFiche(QStringLiteral("Note réglementaire (source, référence du texte)"), &m_fiche.noteReglementaire,
        "note_reglementaire", 2);
    const bool refusee = m_fiche.statutActivite == u"refusee";
    auto *n = ui::texte(ui::Role::PetiteNote,
        refusee
            ? QStringLiteral("Activité non autorisée : le serveur refuse les nouveaux crédits de cette organisation.")
            : QStringLiteral("Nuvra ne délivre aucun agrément : ces informations sont déclarées et vérifiées "
                             "par une personne compétente."),
        contenu(), refusee ? theme::bord() : theme::gris());
    n->setObjectName(QStringLiteral("noteStatut"));
    corps()->addWidget(n);
}

// Updates in place the texts that depend on the sheet. It runs at each keystroke in a field, so it
// must not rebuild widgets: the field being typed in would lose the focus. Labels are tested
// before use, as a module without a card has none.
void ModulesPage::majVerification()
{
    const bool verifiee = m_fiche.verifiee();
    for (const Json &m : m_modules) {
        const QString code = json::texte(m, "code");
        if (QLabel *l = m_sousTitres.value(code))
            l->setText(modules_org::sousTitre(m, type(), m_actifs, m_fiche.reglemente, verifiee));
    }
    // Shown in one case out of four: regulated and not verified.
    if (m_noteVerification)
        m_noteVerification->setVisible(m_fiche.reglemente && !verifiee);
    if (m_date)
        m_date->setText(QStringLiteral("Date de vérification : ")
            + (m_fiche.dateVerification ? credits::dateFr(credits::jour(*m_fiche.dateVerification))
                                        : QStringLiteral("non vérifiée")));
}

// Gives true when the server accepted the change, even if the page was closed meanwhile, and false
// when the right is missing or the write failed. module is taken by value because the coroutine
// goes on after its caller has returned.
QCoro::Task<bool> ModulesPage::basculer(Json module, bool actif)
{
    // The server holds the same right; checked here first so that the page
    // opened from the rules page refuses it too, with its own message.
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return false;
    // The guard and the copies of code and id are taken before the wait. Afterwards the page may
    // be gone, and no member may be touched until garde has been tested.
    QPointer<ModulesPage> garde(this);
    const QString code = json::texte(module, "code");
    const QString id = orgId();
    try {
        auto t = serveur_org::basculerModule(id, code, actif);
        co_await std::move(t);
    } catch (...) {
        // Not through pages::agir: a refusal shows the server's own words
        // (messageEchec), which the common sentence would replace.
        if (garde)
            appli::msg(this, messageEchec(std::current_exception()));
        co_return false;
    }
    if (!garde)
        co_return true;
    m_actifs.removeAll(code);
    if (actif)
        m_actifs << code;
    // A full drawing, because the visibility, subtitle and switch of the cards are worked out from
    // m_actifs. Unsaved edits of the sheet stay, as m_fiche is not read again.
    dessiner();
    // Nobody waits for this refresh of the local copy. It captures the id and not the page, so it
    // can go on after the page is closed.
    Local::fond<void>([id]() { return Local::actualiser(id); });
    co_return true;
}

QCoro::Task<bool> ModulesPage::enregistrerFiche()
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return false;
    QPointer<ModulesPage> garde(this);
    const QString id = orgId();
    // The row is made before the wait and captured by value, so typing during the write does not
    // change what is sent. The regulated flag travels beside it, copied in the same way.
    const Json ligne = modules_org::ligneFiche(m_fiche, id, m_actifs, Horloge::maintenant());
    auto envoi = pages::agir(this, [id, ligne, reglemente = m_fiche.reglemente]() {
        return serveur_org::enregistrerConformite(id, ligne, reglemente);
    });
    // On a failure m_fiche and the fields stay as they are, and the sheet can be sent again
    // without typing it anew.
    if (!co_await std::move(envoi))
        co_return false;
    if (!garde)
        co_return true;
    appli::msg(this, QStringLiteral("Fiche de conformité enregistrée."));
    dessiner();
    co_return true;
}

// Changes m_fiche only: the date reaches the server with the next enregistrerFiche. A picker
// closed without a choice leaves the former date in place.
QCoro::Task<> ModulesPage::choisirDate()
{
    QPointer<ModulesPage> garde(this);
    // Converted to local time before the date is taken, as this is the last day the picker offers.
    // An instant of 23:30 UTC on the 4th is already the 5th at UTC+2.
    const QDate aujourdhui = Horloge::maintenant().toLocalTime().date();
    // A sheet verified before the picker's first day opens on that day.
    auto choix = ui::choisirDate(this, QStringLiteral("Date de vérification"), modules_org::premiereDate(), aujourdhui,
        modules_org::dateInitiale(m_fiche.dateVerification, aujourdhui));
    const std::optional<QDate> choisie = co_await std::move(choix);
    if (!garde || !choisie)
        co_return;
    m_fiche.dateVerification = *choisie;
    majVerification();
}

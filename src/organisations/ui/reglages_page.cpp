/*
 * Runs the protected settings page: a gate that asks for the code, then the form. The first data
 * received fills m_cfg and m_modules; passing the gate turns the configuration into m_form, which
 * the fields and dialogs change directly. A choice that alters the layout redraws the whole page
 * from m_form, so the texts typed come back. Saving checks m_form, applies it to the latest shared
 * configuration and queues the result, which becomes the new m_cfg. Widgets last until the next
 * drawing, so their handlers ask for one through a queued call.
 */
#include "organisations/ui/reglages_page.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/texte.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/donnees_org.h"
#include "core/operations.h"
#include "core/protection.h"
#include "pages/messages.h"
#include "engine/credits.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"

#include <functional>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace reglages_org;

namespace {

PageOrg::Options options()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // a form being typed is not redrawn by a sync run
    o.actualisation = false; // a reload would put the stored values back over what is being typed
    o.largeurMax = 900;
    return o;
}

// The configuration to save: the copy shown with the latest shared one laid
// over it, changed by changer, then queued; gives what was queued.
QCoro::Task<Json> sauverConfiguration(QString org, Json copie, std::function<Json(Json)> changer)
{
    // The shared configuration is read at the moment of saving, because the page does not follow
    // sync runs and its own copy may be old. A rule changed elsewhere meanwhile wins over the copy
    // shown, and changer then has the last word on what it sets.
    auto lecture = Local::orgDonneesPartagees(org);
    const auto b = co_await std::move(lecture);
    Json cfg = changer(fusionner(copie, json::carte(b->carte(), "cfg")));
    auto t = Local::empiler(operations::orgConfig(org, cfg));
    co_await std::move(t);
    co_return cfg;
}

// A text field bound to one text of the form.
QLineEdit *champ(QWidget *parent, const QString &libelle, QString *valeur, const QString &aide = {})
{
    // sans borne : un nombre du formulaire (lireLesNombres) ou un code secret
    auto *c = ui::champSaisie(libelle, parent);
    // valeur must keep its address for as long as the field exists: the connection below writes
    // each change of the text through it, and lireLesNombres uses the same address to find which
    // text of the form this is. The text is set before the connection, so filling the field writes
    // nothing back.
    c->setText(*valeur);
    c->setToolTip(aide);
    QObject::connect(c, &QLineEdit::textChanged, c, [valeur](const QString &t) { *valeur = t; });
    // Which text of the form it holds: its reading is installed once the
    // form is laid out (lireLesNombres).
    c->setProperty("texteForm", QVariant::fromValue(quintptr(valeur)));
    return c;
}

// Sets the field between a label and an optional help line. The label repeats the placeholder,
// which disappears as soon as the field holds text, so the field must have its placeholder before
// this call. The widget returned becomes the field's parent and is what the caller places.
QWidget *avecAide(QWidget *parent, QLineEdit *c, const QString &aide)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(ui::texte(ui::Role::PetiteNote, c->placeholderText(), w));
    c->setParent(w);
    l->addWidget(c);
    if (!aide.isEmpty())
        l->addWidget(ui::texte(ui::Role::PetiteNote, aide, w));
    return w;
}

} // namespace

ReglagesPage::ReglagesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Réglages protégés"), options(), parent)
{}

// The first call takes the configuration and the modules from the data; later ones just draw, so
// stored values do not replace an edit in progress. A configuration that is not an object is
// treated as an empty one, and modules that are not a list leave m_modules as it was.
void ReglagesPage::afficher(const DonneesOrg &d)
{
    if (!m_lu) {
        m_lu = true;
        m_cfg = d.cfg().is_object() ? d.cfg() : Json::object();
        if (d.modules().is_array()) {
            m_modules.clear();
            for (const Json &m : d.modules())
                m_modules << json::commeTexte(m);
        }
        // Not awaited: the page is drawn at once and the currency table arrives later. Its arrival
        // does not redraw anything; codes() takes it into account the next time a list is built.
        chargerDevises();
    }
    dessiner();
}

QCoro::Task<> ReglagesPage::chargerDevises()
{
    QPointer<ReglagesPage> garde(this);
    try {
        auto t = devises::chargerDevises(org());
        const InfoDevises table = co_await std::move(t);
        // The page may have been closed while the table was loading, so the member is written
        // after a test of garde.
        if (garde)
            m_codesTable = table.codes;
    } catch (...) {
        // Without the table the lists offer the reference and the codes in use.
    }
}

// Worked out again at each call, so that a currency just given to a fine, or a table that has
// arrived since, is in the next list built. The currencies of the social cases are not passed
// here; editerCas sees to its own.
QStringList ReglagesPage::codes() const
{
    return reglages_org::codes(m_codesTable, loc(), m_form.solDevise, m_form.sanctions);
}

// For handlers of widgets on the page: drawing destroys those widgets, so it must wait until their
// signal has returned. With this as its context, the call is dropped if the page is destroyed
// before it runs.
void ReglagesPage::redessiner()
{
    QMetaObject::invokeMethod(
        this, [this]() { dessiner(); }, Qt::QueuedConnection);
}

void ReglagesPage::dessiner()
{
    // Read before the page is emptied, since an empty page has nothing to scroll and the bar would
    // fall back to its start.
    const int position = defilement()->verticalScrollBar()->value();
    viderCorps();
    if (m_ouvert)
        formulaire();
    else
        verrou();
    // The bar refuses a value beyond its range, and the range follows the new content once it has
    // been laid out. Setting the position from the event loop instead of here lets that layout
    // come first.
    QTimer::singleShot(0, this, [this, position]() { defilement()->verticalScrollBar()->setValue(position); });
    emit dessinee();
}

// ---- Gate ---------------------------------------------------------------------

void ReglagesPage::verrou()
{
    // The presence of a stored code chooses between the two gates: one field to open the settings,
    // or two to create a code. The form is not built in either case, as dessiner calls this
    // instead of formulaire.
    const bool avecCode = !json::texte(m_cfg, "code").isEmpty();
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("verrou"));
    // Centred between two stretches, at most 440 wide: the wrapped
    // explanation gets its lines, and a narrow window the whole card.
    carte->setMaximumWidth(440);
    auto *l = new QVBoxLayout(carte);
    l->setSpacing(12);
    auto *icone = new QLabel(carte);
    icone->setPixmap(ui::icone(ui::Icone::Cadenas, theme::pal.em, 64).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    l->addWidget(icone);
    auto *t = ui::texte(ui::Role::Corps,
        avecCode ? QStringLiteral("Entre ton code de protection pour ouvrir les réglages.")
                 : QStringLiteral("Crée ton code de protection. Il sera demandé pour modifier les règles "
                                  "de cette organisation (parts, solidarité, sanctions, pénalités, "
                                  "alertes, cycle)."),
        carte);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    // Shared by both gates: the field hides its text, and writes it to the page's member given by
    // valeur, where ouvrir or creerCode reads it.
    auto secret = [carte](const QString &libelle, QString *valeur) {
        auto *c = champ(carte, libelle, valeur);
        c->setEchoMode(QLineEdit::Password);
        c->setObjectName(libelle);
        return c;
    };
    QPushButton *b;
    if (avecCode) {
        auto *c = secret(QStringLiteral("Code"), &m_code);
        l->addWidget(c);
        b = new ui::BoutonPlein(QStringLiteral("Ouvrir"), carte);
        connect(b, &QPushButton::clicked, this, [this]() { ouvrir(); });
        connect(c, &QLineEdit::returnPressed, b, &QPushButton::click);
        // The focus waits for the event loop because the card joins the page's layout at the end
        // of this function. The field is the timer's context, so nothing is called if it is
        // destroyed before then.
        QTimer::singleShot(0, c, [c]() { c->setFocus(); });
    } else {
        auto *n = secret(QStringLiteral("Nouveau code"), &m_nouveau);
        auto *c = secret(QStringLiteral("Confirmer le code"), &m_confirmation);
        l->addWidget(n);
        l->addWidget(c);
        b = new ui::BoutonPlein(QStringLiteral("Créer le code"), carte);
        connect(b, &QPushButton::clicked, this, [this]() { creerCode(); });
        // Enter in the first field moves to the confirmation, and Enter there presses the button,
        // so the code can be created from the keyboard alone.
        connect(n, &QLineEdit::returnPressed, c, qOverload<>(&QWidget::setFocus));
        connect(c, &QLineEdit::returnPressed, b, &QPushButton::click);
        QTimer::singleShot(0, n, [n]() { n->setFocus(); });
    }
    b->setObjectName(QStringLiteral("actionVerrou"));
    l->addWidget(b);
    corps()->addSpacing(24);
    auto *centre = new QHBoxLayout();
    centre->addStretch(1);
    // The card's factor of 1000 against 1 on each side gives it nearly the whole of a narrow
    // window. In a wide one its maximum stops it: of 1000 pixels it takes 440, and the remaining
    // 560 are split into 280 on each side, margins aside.
    centre->addWidget(carte, 1000);
    centre->addStretch(1);
    corps()->addLayout(centre);
    corps()->addStretch(1);
}

// essayerCode answers with the sentence to show, or with an empty text when the code is accepted.
// m_form is filled at this point and not before, from the configuration held by the page; m_ouvert
// must be set before the redraw, which reads it to choose the form.
void ReglagesPage::ouvrir()
{
    const QString refus = protection::essayerCode(orgId(), m_code, json::texte(m_cfg, "code"));
    if (!refus.isEmpty()) {
        appli::msg(this, refus);
        return;
    }
    m_ouvert = true;
    m_form = remplir(m_cfg, org());
    redessiner();
}

// Queues the configuration as altered by changer, and gives true once m_cfg holds what was queued,
// so that a following save starts from it. False means that the save failed or that the page is
// gone, which leaves a caller nothing to update. m_form is not touched.
QCoro::Task<bool> ReglagesPage::sauver(std::function<Json(Json)> changer)
{
    QPointer<ReglagesPage> garde(this);
    // Only values past this point: a save asked for goes on even if the page
    // is closed meanwhile.
    auto s = agirPour<Json>([org = orgId(), copie = m_cfg, changer = std::move(changer)]() {
        return sauverConfiguration(org, copie, changer);
    });
    const std::optional<Json> cfg = co_await std::move(s);
    if (!garde || !cfg)
        co_return false;
    m_cfg = *cfg;
    co_return true;
}

// A refused code leaves the gate as it is. After the save, the form is filled from m_cfg, which
// sauver has just replaced, so it reflects the shared configuration read during the save as well
// as the new code.
QCoro::Task<> ReglagesPage::creerCode()
{
    if (const auto refus = refusNouveauCode(m_nouveau, m_confirmation)) {
        appli::msg(this, *refus);
        co_return;
    }
    QPointer<ReglagesPage> garde(this);
    auto s = sauver([code = m_nouveau](Json cfg) { return avecCode(std::move(cfg), code); });
    if (!co_await std::move(s) || !garde)
        co_return;
    m_ouvert = true;
    m_form = remplir(m_cfg, org());
    redessiner();
}

QCoro::Task<> ReglagesPage::changerCode()
{
    QPointer<ReglagesPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Nouveau code"), QString(), QStringLiteral("Changer"));
    d->setObjectName(QStringLiteral("dialogueNouveauCode"));
    QLineEdit *c = d->ajouterChamp(QStringLiteral("Nouveau code (4 caractères minimum)"), true);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [c]() { return ui::valeurLue(c->text()); });
    const std::optional<QString> lu = co_await std::move(geste);
    if (!garde || !lu)
        co_return;
    const QString code = *lu;
    // The length is counted without outer spaces: four spaces count as 0 and are refused, and
    // "ab1" between two spaces counts as 3 and is refused too.
    if (code.trimmed().size() < 4) {
        appli::msg(this, QStringLiteral("Le code doit avoir au moins 4 caractères."));
        co_return;
    }
    auto s = sauver([code](Json cfg) { return avecCode(std::move(cfg), code); });
    if (co_await std::move(s) && garde)
        appli::msg(this, QStringLiteral("Code modifié."));
}

// ---- Form -----------------------------------------------------------------------

namespace {

// A card and the column inside it, handed around together while a section is filled. It owns
// neither: the card belongs to its parent widget and the column to the card.
struct Section
{
    ui::Carte *carte;
    QVBoxLayout *l;
};

// The card comes back with its heading but outside the page's layout; each section function adds
// it to corps() once it has filled it.
Section section(QWidget *parent, const QString &titre, const QString &texte)
{
    auto *c = new ui::Carte(parent);
    auto *l = new QVBoxLayout(c);
    l->setSpacing(8);
    l->addWidget(ui::texte(ui::Role::Entete, titre, c));
    if (!texte.isEmpty())
        l->addWidget(ui::texte(ui::Role::PetiteNote, texte, c));
    return {c, l};
}

// The end of an editable list: its add button, then the suggestions not yet
// taken, as chips in columns at least largeurColonne wide (fewer per row in
// a narrow window); choisir gets a suggestion's index.
void finDeListe(Section &s, QObject *cible, const QString &texteAjout, const QString &nomAjout,
    std::function<void()> ajouter, const QStringList &suggestions, int largeurColonne, std::function<void(int)> choisir)
{
    auto *ajout = new ui::BoutonTexte(texteAjout, s.carte, QStringLiteral("add"));
    ajout->setObjectName(nomAjout);
    // cible is the context of the connections made here, so they end with it. ajouter can be moved
    // as it serves one button, whereas choisir is copied into the handler of each chip.
    QObject::connect(ajout, &QPushButton::clicked, cible, std::move(ajouter));
    s.l->addWidget(ajout, 0, Qt::AlignLeft);
    if (suggestions.isEmpty())
        return;
    s.l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Suggestions (touche pour ajouter) :"), s.carte));
    auto *puces = ui::Flux::colonnes(largeurColonne, 8);
    // A chip reports its place in suggestions, not its text. The caller must therefore keep a list
    // in the same order to find the suggestion again: the second chip calls choisir with 1.
    for (int k = 0; k < suggestions.size(); ++k) {
        auto *c = new ui::Puce(suggestions[k], ui::Puce::Choix, s.carte);
        QObject::connect(c, &QPushButton::clicked, cible, [choisir, k]() { choisir(k); });
        puces->addWidget(c);
    }
    s.l->addLayout(puces);
}

// The icon at the head of a list row.
QLabel *iconeLigne(const QString &nom, const QColor &c, QWidget *parent)
{
    auto *ic = new QLabel(parent);
    ic->setPixmap(ui::imageIcone(nom, c, 22));
    return ic;
}

// A switch with its title and subtitle on one row.
ui::Interrupteur *interrupteur(
    QWidget *parent, QVBoxLayout *l, const QString &titre, const QString &sousTitre, bool etat)
{
    auto *ligne = new QHBoxLayout();
    auto *textes = new QVBoxLayout();
    textes->addWidget(ui::texte(ui::Role::Valeur, titre, parent));
    if (!sousTitre.isEmpty())
        textes->addWidget(ui::texte(ui::Role::PetiteNote, sousTitre, parent));
    ligne->addLayout(textes, 1);
    auto *i = new ui::Interrupteur(parent);
    i->setCheckable(true);
    // The state is set before the switch is returned, so the caller's connection to toggled does
    // not hear it. Otherwise a section that redraws on toggled would ask for a new drawing each
    // time it is drawn.
    i->setChecked(etat);
    i->setAccessibleName(titre);
    i->setObjectName(titre);
    ligne->addWidget(i, 0, Qt::AlignVCenter);
    l->addLayout(ligne);
    return i;
}

// The whole card acts as the link; the caller connects its touchee signal and places it.
ui::Carte *lien(QWidget *parent, const QString &titre, const QString &sousTitre)
{
    auto *c = new ui::Carte(parent);
    c->definirCliquable(true);
    c->setObjectName(titre);
    auto *l = new QVBoxLayout(c);
    l->addWidget(ui::texte(ui::Role::Valeur, titre + QStringLiteral("  ›"), c));
    l->addWidget(ui::texte(ui::Role::PetiteNote, sousTitre, c));
    return c;
}

// One entry of the fines or social-cases list: its icon, name and detail,
// a delete button; touching the row edits it.
ui::Carte *ligneEntree(QWidget *parent, const QString &nomObjet, QLabel *icone, const QString &nom,
    const QString &detail, std::function<void()> supprimer, std::function<void()> editer)
{
    auto *ligne = new ui::Carte(parent);
    ligne->definirCliquable(true);
    ligne->setObjectName(nomObjet);
    auto *l = new QHBoxLayout(ligne);
    // The icon was created under another parent, the section's card, and is moved to the row so
    // that it is destroyed with it.
    icone->setParent(ligne);
    icone->setObjectName(QStringLiteral("icone"));
    l->addWidget(icone);
    auto *t = new QVBoxLayout();
    t->addWidget(ui::texte(ui::Role::Valeur, nom, ligne));
    auto *d = ui::texte(ui::Role::PetiteNote, detail, ligne);
    d->setObjectName(QStringLiteral("detail"));
    t->addWidget(d);
    l->addLayout(t, 1);
    auto *x = new ui::BoutonTexte(QStringLiteral("Supprimer"), ligne);
    x->setStyleSheet(QStringLiteral("color: %1;").arg(ui::encreTexte(theme::bord()).name()));
    // The row is the context of both connections, so they end with it. supprimer runs inside a
    // click on a button of this row, so it must not destroy the row at once; the callers pass a
    // function that ends with redessiner.
    QObject::connect(x, &QPushButton::clicked, ligne, std::move(supprimer));
    l->addWidget(x);
    QObject::connect(ligne, &ui::Carte::touchee, ligne, std::move(editer));
    return ligne;
}

// A code missing from the list gives an index of -1, which max brings up to 0, so the first code
// is shown instead of an empty choice. A caller that must keep a missing code has to add it to
// codes first, as editerCas does.
QComboBox *listeCodes(QWidget *parent, const QStringList &codes, const QString &choisi)
{
    auto *b = new QComboBox(parent);
    b->addItems(codes);
    b->setCurrentIndex(std::max<qsizetype>(0, codes.indexOf(choisi)));
    return b;
}

} // namespace

// Draws the sections that the active modules call for; the links, alerts, rules and cycle are
// present whatever the modules. A section left out loses nothing, as its values stay in m_form.
// lireLesNombres must come last because it looks for the fields among the widgets already built.
void ReglagesPage::formulaire()
{
    const auto a = [this](const char *m) { return m_modules.contains(QLatin1String(m)); };
    sectionLiens(a("credit"));
    if (a("epargne"))
        sectionParts();
    if (a("solidarite"))
        sectionSolidarite();
    if (a("sanctions"))
        sectionSanctions();
    if (a("credit"))
        sectionPenalite();
    sectionAlertes(a("reunions"), a("epargne"), a("credit"));
    sectionRegles(a("epargne"), a("credit"));
    if (a("solidarite"))
        sectionCas();
    sectionCycle();
    boutonsFin();
    corps()->addStretch(1);
    lireLesNombres();
}

// Each number field says under it, when left, what does not read.
void ReglagesPage::lireLesNombres()
{
    // champ left on each field the address of its text. cleDe turns that address into the key of a
    // number of the form; a field without the property, or whose text has no key, is passed over.
    // The reading calls lecture with m_form as it is at that moment, so a number can be judged
    // against the current state of the others.
    for (QLineEdit *c : contenu()->findChildren<QLineEdit *>()) {
        const auto *texte = reinterpret_cast<const QString *>(c->property("texteForm").value<quintptr>());
        const QString cle = texte ? reglages_org::cleDe(m_form, texte) : QString();
        if (cle.isEmpty())
            continue;
        ui::ChampLu *lu = ui::lireChamp(c, [this, cle](const QString &t) {
            return reglages_org::lecture(m_form, m_modules, cle, t);
        })->raisonSousLeChamp();
        // The form drawn again (a switch, a choice) says it again.
        if (!c->text().isEmpty())
            lu->lire();
    }
}

// Shares: the switch, then the value of a share and the bounds per meeting.
void ReglagesPage::sectionParts()
{
    QWidget *p = contenu();
    const QString reference = loc();
    auto s = section(p, QStringLiteral("Épargne en parts"),
        QStringLiteral(
            "Chaque membre achète des parts à chaque réunion. La valeur d'une part est fixe pendant le cycle."));
    auto *i = interrupteur(s.carte, s.l, QStringLiteral("Épargne en parts"),
        m_form.partsActif ? QStringLiteral("Le caissier saisit un nombre de parts.")
                          : QStringLiteral("Le caissier saisit un montant libre."),
        m_form.partsActif);
    // The subtitle and the fields below depend on this switch, hence the drawing after the change.
    // The switch itself is destroyed by it, so the call is queued.
    connect(i, &QAbstractButton::toggled, this, [this](bool v) {
        m_form.partsActif = v;
        redessiner();
    });
    // Switched off, the three fields are not drawn, but their texts stay in m_form and come back
    // when it is switched on again.
    if (m_form.partsActif) {
        s.l->addWidget(avecAide(
            s.carte, champ(s.carte, QStringLiteral("Valeur d'une part (") + reference + u')', &m_form.partValeur), {}));
        auto *r = new QHBoxLayout();
        r->addWidget(avecAide(s.carte, champ(s.carte, QStringLiteral("Minimum par réunion"), &m_form.partMin), {}));
        r->addWidget(avecAide(s.carte, champ(s.carte, QStringLiteral("Maximum par réunion"), &m_form.partMax), {}));
        s.l->addLayout(r);
    }
    corps()->addWidget(s.carte);
}

// Solidarity: the fixed contribution and its currency.
void ReglagesPage::sectionSolidarite()
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Fonds de solidarité"),
        QStringLiteral("Cotisation fixe de chaque membre présent, à chaque réunion."));
    auto *r = new QHBoxLayout();
    r->addWidget(
        avecAide(s.carte, champ(s.carte, QStringLiteral("Montant par membre et par réunion"), &m_form.solMontant), {}),
        1);
    auto *d = listeCodes(s.carte, codes(), m_form.solDevise);
    d->setAccessibleName(QStringLiteral("Devise de la solidarité"));
    // Connected after the list is filled and its code selected, so building the list does not
    // write to the form; m_form.solDevise changes when another code is chosen.
    connect(d, &QComboBox::currentTextChanged, this, [this](const QString &c) { m_form.solDevise = c; });
    r->addWidget(d, 0, Qt::AlignBottom);
    s.l->addLayout(r);
    corps()->addWidget(s.carte);
}

// Fines: the defined ones, then adding one or a suggestion.
void ReglagesPage::sectionSanctions()
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Sanctions (montants fixes)"),
        QStringLiteral("Définies par l'organisation : retards, absences injustifiées, atteinte grave aux "
                       "règles, etc. Les sanctions « automatiques » sont proposées pendant la réunion."));
    if (m_form.sanctions.isEmpty())
        s.l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Aucune sanction définie."), s.carte));
    for (const Sanction &f : m_form.sanctions) {
        const bool grave = f.gravite == QStringLiteral("grave");
        auto *ic = iconeLigne(grave ? QStringLiteral("warning") : QStringLiteral("gavel"),
            grave ? theme::pal.bord : theme::pal.em, s.carte);
        // The handlers keep copies and not the loop's reference, which points into the list that
        // retirer changes. A fine is removed by its code because its position may shift when
        // another is added or removed.
        const QString code = f.code;
        s.l->addWidget(ligneEntree(
            s.carte, QStringLiteral("sanction_") + f.code, ic, f.nom, detailSanction(f),
            [this, code]() {
                retirer(m_form.sanctions, code);
                redessiner();
            },
            [this, f]() { editerSanction(f, std::nullopt); }));
    }
    // Suggestions already among the fines are left out. noms is built in the order of sugg, and
    // the handler keeps a copy of sugg, so the index of a chip designates the same suggestion in
    // both.
    const auto sugg = suggestionsSanctionsRestantes(m_form.sanctions);
    QStringList noms;
    for (const auto &m : sugg)
        noms << m.nom;
    finDeListe(
        s, this, QStringLiteral("Ajouter une sanction"), QStringLiteral("ajouterSanction"),
        [this]() { editerSanction(std::nullopt, std::nullopt); }, noms, 260,
        [this, sugg](int k) { editerSanction(std::nullopt, sugg[k]); });
    corps()->addWidget(s.carte);
}

// The late-repayment penalty proposed for each new loan.
void ReglagesPage::sectionPenalite()
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Pénalité de retard de remboursement (différente d'une sanction)"),
        QStringLiteral("Règle proposée pour chaque nouveau crédit (modifiable crédit par crédit). Le "
                       "retard compte dès le lendemain de l'échéance."));
    s.l->addWidget(
        avecAide(s.carte, champ(s.carte, QStringLiteral("Intérêt de retard (%) par période"), &m_form.retardInteret),
            QStringLiteral("Vide = même taux que le crédit · 0 = aucun")));
    // Created without a parent; it receives one when it is added to the section's column below.
    auto *modes = new ui::Flux(nullptr, 6);
    modes->addWidget(new QLabel(QStringLiteral("Pénalité :"), s.carte));
    // A button group is exclusive by default, so choosing a mode releases the one chosen before.
    auto *groupe = new QButtonGroup(s.carte);
    for (const auto &[cle, libelle] : ConfigRetard::modes()) {
        auto *c = new ui::Puce(libelle, ui::Puce::Choix, s.carte);
        c->setCheckable(true);
        c->setChecked(m_form.penMode == cle);
        groupe->addButton(c);
        const QString k = cle;
        // The fields under the chips depend on the mode, so the page is drawn again. What was
        // typed for the mode left behind stays in m_form: going from a percentage to a fixed
        // amount and back shows the percentage again.
        connect(c, &QPushButton::clicked, this, [this, k]() {
            m_form.penMode = k;
            redessiner();
        });
        modes->addWidget(c);
    }
    s.l->addLayout(modes);
    if (m_form.penMode == QStringLiteral("pourcentage")) {
        s.l->addWidget(
            avecAide(s.carte, champ(s.carte, QStringLiteral("Pourcentage de la pénalité (%)"), &m_form.penTaux), {}));
        s.l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Calculée sur :"), s.carte));
        for (const auto &[cle, libelle] : ConfigRetard::bases()) {
            auto *r = new ui::RadioLong(libelle, s.carte);
            r->setChecked(m_form.penBase == cle);
            const QString k = cle;
            // toggled is also emitted by the radio button being released, with v false. Without
            // the test, that one would write its own key too and could put the old choice back
            // over the new one. The buttons exclude each other because they share the card as
            // parent.
            connect(r, &QRadioButton::toggled, this, [this, k](bool v) {
                if (v)
                    m_form.penBase = k;
            });
            s.l->addWidget(r);
        }
    } else if (m_form.penMode == QStringLiteral("fixe")) {
        s.l->addWidget(avecAide(s.carte,
            champ(s.carte, QStringLiteral("Montant de la pénalité (dans la devise du crédit)"), &m_form.penMontant),
            {}));
    }
    // Repeating the penalty has no meaning when there is none, so the switch is drawn for the
    // other modes. Its subtitle states the current effect, which is why a change redraws the page.
    if (m_form.penMode != QStringLiteral("aucune")) {
        auto *i = interrupteur(s.carte, s.l, QStringLiteral("À chaque période de retard"),
            m_form.penRepetee ? QStringLiteral("Revient tant que le crédit n'est pas remboursé.")
                              : QStringLiteral("Comptée une seule fois."),
            m_form.penRepetee);
        connect(i, &QAbstractButton::toggled, this, [this](bool v) {
            m_form.penRepetee = v;
            redessiner();
        });
    }
    corps()->addWidget(s.carte);
}

// The thresholds of the alerts, those of the active modules.
void ReglagesPage::sectionAlertes(bool reunions, bool epargne, bool credit)
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Alertes sur les irrégularités"),
        QStringLiteral("Seuils à partir desquels Nuvra signale un membre."));
    auto *g = ui::Flux::colonnes(300);
    // i is the fixed place of the threshold in m_form.alertes, not its rank on screen. With
    // savings inactive, the credit threshold still uses place 4 and place 3 keeps its value, so
    // adding a threshold must not shift the existing places.
    auto ajouter = [&](const QString &libelle, int i) {
        g->addWidget(avecAide(s.carte, champ(s.carte, libelle, &m_form.alertes[i]), {}));
    };
    if (reunions) {
        ajouter(QStringLiteral("Absences injustifiées de suite (alerte rouge)"), 0);
        ajouter(QStringLiteral("Absences injustifiées dans le cycle"), 1);
        ajouter(QStringLiteral("Retards dans le cycle"), 2);
    }
    if (epargne)
        ajouter(QStringLiteral("Réunions sans le minimum de parts"), 3);
    if (credit)
        ajouter(QStringLiteral("Jours avant l'échéance d'un crédit"), 4);
    s.l->addLayout(g);
    corps()->addWidget(s.carte);
}

// The group's limits, and how a loan's interest is paid.
void ReglagesPage::sectionRegles(bool epargne, bool credit)
{
    QWidget *p = contenu();
    // The type of organisation changes just the explanation shown in this section; the fields are
    // chosen by the modules.
    const bool avec = regles::typeCodeDe(org()) == QStringLiteral("avec");
    auto s = section(p, QStringLiteral("Règles de gestion du groupe"),
        avec ? QStringLiteral("Règles habituelles des AVEC : 25 membres au plus, crédit au plus 3 fois "
                              "l'épargne. 0 = pas de limite.")
             : QStringLiteral("Limites propres à ton organisation. 0 = pas de limite."));
    s.l->addWidget(
        avecAide(s.carte, champ(s.carte, QStringLiteral("Nombre maximum de membres"), &m_form.membresMax), {}));
    if (epargne)
        s.l->addWidget(avecAide(s.carte,
            champ(s.carte, QStringLiteral("Parts maximum par membre sur tout le cycle"), &m_form.partsCycleMax),
            QStringLiteral("En plus du maximum par réunion")));
    if (credit) {
        s.l->addWidget(avecAide(s.carte,
            champ(s.carte, QStringLiteral("Crédit maximum = combien de fois l'épargne du membre"),
                &m_form.creditMultiple),
            QStringLiteral("Exemple : 3 = jamais plus de 3 fois son épargne")));
        s.l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Paiement de l'intérêt d'un crédit :"), s.carte));
        const QList<QPair<QString, QString>> modes = {
            {QStringLiteral("fin"), QStringLiteral("Avec le capital, au remboursement")},
            {QStringLiteral("octroi"), QStringLiteral("Payé dès la remise du crédit (il ne reste que le capital)")}};
        for (const auto &[cle, libelle] : modes) {
            // These radio buttons exclude each other through their common parent, the card. A
            // second set of choices in the same card would need a button group of its own to stay
            // independent.
            auto *r = new ui::RadioLong(libelle, s.carte);
            r->setChecked(m_form.interetMode == cle);
            const QString k = cle;
            connect(r, &QRadioButton::toggled, this, [this, k](bool v) {
                if (v)
                    m_form.interetMode = k;
            });
            s.l->addWidget(r);
        }
        auto *i = interrupteur(s.carte, s.l, QStringLiteral("Échéanciers de remboursement"),
            QStringLiteral("Échéances constantes, remboursement dégressif ou calendrier personnalisé, "
                           "proposés à chaque nouveau crédit."),
            m_form.echeanciers);
        // Nothing else on the page is drawn according to this switch, so the value is kept without
        // a redraw.
        connect(i, &QAbstractButton::toggled, this, [this](bool v) { m_form.echeanciers = v; });
    }
    corps()->addWidget(s.carte);
}

// Social cases: the switch, the defined cases, adding one or a suggestion.
void ReglagesPage::sectionCas()
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Cas sociaux (caisse de solidarité)"),
        QStringLiteral("Les cas que la caisse de solidarité prend en charge, avec l'aide prévue. Les aides "
                       "se donnent pendant la réunion et sortent seulement de la caisse de solidarité."));
    auto *i = interrupteur(s.carte, s.l, QStringLiteral("Activer les cas sociaux"), {}, m_form.casActif);
    connect(i, &QAbstractButton::toggled, this, [this](bool v) {
        m_form.casActif = v;
        redessiner();
    });
    // Switching the cases off hides the list without emptying it: m_form.cas keeps its entries,
    // and they show again when the switch is turned back on.
    if (m_form.casActif) {
        if (m_form.cas.isEmpty())
            s.l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Aucun cas défini."), s.carte));
        for (const CasSocial &c : m_form.cas) {
            auto *ic = iconeLigne(QStringLiteral("groups"), theme::pal.em, s.carte);
            const QString code = c.code;
            s.l->addWidget(ligneEntree(
                s.carte, QStringLiteral("cas_") + c.code, ic, c.nom, detailCas(c),
                [this, code]() {
                    retirer(m_form.cas, code);
                    redessiner();
                },
                [this, c]() { editerCas(c, std::nullopt); }));
        }
        // The suggestions are plain names, so one list gives both the text of the chips and,
        // through the index, the name that editerCas starts from.
        const QStringList sugg = suggestionsCasRestantes(m_form.cas);
        finDeListe(
            s, this, QStringLiteral("Ajouter un cas social"), QStringLiteral("ajouterCas"),
            [this]() { editerCas(std::nullopt, std::nullopt); }, sugg, 190,
            [this, sugg](int k) { editerCas(std::nullopt, sugg[k]); });
    }
    corps()->addWidget(s.carte);
}

// The cycle: its length and its start.
void ReglagesPage::sectionCycle()
{
    QWidget *p = contenu();
    auto s = section(p, QStringLiteral("Cycle"),
        QStringLiteral("Les rapports, alertes et la clôture comptent à partir du début du cycle."));
    auto *r = new QHBoxLayout();
    // The length is typed as text and read with the other numbers, while the start is a date
    // picked in a dialog; an unset date is shown as such on the button, not replaced by a default.
    r->addWidget(avecAide(s.carte, champ(s.carte, QStringLiteral("Durée du cycle (mois)"), &m_form.cycleMois), {}), 1);
    // The calendar is the icon font's: an emoji has no glyph in most
    // desktop fonts.
    auto *debut = new ui::BoutonTexte(QStringLiteral("Début du cycle : ")
            + (m_form.cycleDebut ? m_form.cycleDebut->toString(QStringLiteral("dd/MM/yyyy"))
                                 : QStringLiteral("non défini")),
        s.carte, QStringLiteral("event"));
    debut->setObjectName(QStringLiteral("debutCycle"));
    connect(debut, &QPushButton::clicked, this, [this]() { choisirDebut(); });
    r->addWidget(debut, 0, Qt::AlignBottom);
    s.l->addLayout(r);
    corps()->addWidget(s.carte);
}

// The links to the other settings pages.
void ReglagesPage::sectionLiens(bool credit)
{
    QWidget *p = contenu();
    auto *modules = lien(p, QStringLiteral("Rubriques de l'organisation (modules)"),
        QStringLiteral("Activer une rubrique non choisie à la création (crédit, épargne, réunions…) ; "
                       "elle apparaît alors à l'accueil."));
    // The modules page is the one link opened with recharger set to true, because what is changed
    // there decides which sections this form shows.
    connect(modules, &ui::Carte::touchee, this, [this]() {
        ouvrirLien(QStringLiteral("ModulesPage"), QStringLiteral("Rubriques de l'organisation (modules)"), true);
    });
    corps()->addWidget(modules);
    auto *liens = ui::Flux::colonnes(240);
    auto *seuils = lien(p, QStringLiteral("Validation à deux personnes"),
        QStringLiteral("Au-dessus d'un seuil, une deuxième personne approuve avant que l'argent sorte."));
    connect(seuils, &ui::Carte::touchee, this, [this]() {
        ouvrirLien(QStringLiteral("SeuilsValidationPage"), QStringLiteral("Validation à deux personnes"), false);
    });
    liens->addWidget(seuils);
    if (credit) {
        auto *produits = lien(p, QStringLiteral("Produits de crédit"),
            QStringLiteral("Crédit scolaire, commerce… : conditions prêtes à l'emploi, montants minimum et maximum."));
        connect(produits, &ui::Carte::touchee, this, [this]() {
            ouvrirLien(QStringLiteral("ProduitsCreditPage"), QStringLiteral("Produits de crédit"), false);
        });
        liens->addWidget(produits);
    }
    auto *plan = lien(p, QStringLiteral("Plan comptable"),
        QStringLiteral("Numéros et noms des comptes (inspiré du SYSCOHADA, à faire relire par un comptable)."));
    connect(plan, &ui::Carte::touchee, this,
        [this]() { ouvrirLien(QStringLiteral("PlanComptablePage"), QStringLiteral("Plan comptable"), false); });
    liens->addWidget(plan);
    corps()->addLayout(liens);
}

// Saving the form, and changing the protection code.
void ReglagesPage::boutonsFin()
{
    QWidget *p = contenu();
    auto *b = new ui::BoutonPlein(QStringLiteral("Enregistrer les réglages"), p);
    b->setObjectName(QStringLiteral("enregistrer"));
    connect(b, &QPushButton::clicked, this, [this]() { enregistrer(); });
    corps()->addWidget(b);
    auto *c = new ui::BoutonTexte(QStringLiteral("Changer mon code de protection"), p);
    c->setObjectName(QStringLiteral("changerCode"));
    connect(c, &QPushButton::clicked, this, [this]() { changerCode(); });
    corps()->addWidget(c, 0, Qt::AlignHCenter);
}

// Opens a settings page by its name and waits for it to end. With recharger, the modules are then
// read again and the form is redrawn; m_form and m_cfg are left alone, so what was being typed is
// still there afterwards.
QCoro::Task<> ReglagesPage::ouvrirLien(QString nom, QString titre, bool recharger)
{
    QPointer<ReglagesPage> garde(this);
    ui::Navigateur *nav = navigateur();
    ui::Page *page = registre::creer(nom, org(), titre);
    // The page has been created but nobody has taken charge of it, so it is deleted here when
    // there is no navigator to push it on.
    if (!nav) {
        delete page;
        co_return;
    }
    auto ouverture = nav->pousser(page);
    co_await std::move(ouverture);
    if (!garde || !recharger)
        co_return;
    // Updating and reading have a try block each. When the update fails, offline for instance, the
    // reading still takes place and finds what this device holds, including a module change stored
    // here.
    try {
        auto a = Local::actualiser(orgId());
        co_await std::move(a);
    } catch (...) {
        // The copy already on the device is read below.
    }
    if (!garde)
        co_return;
    try {
        auto lecture = Local::orgDonneesPartagees(orgId());
        const auto b = co_await std::move(lecture);
        if (!garde)
            co_return;
        // The old modules are cleared once the reading has succeeded, so a failed one leaves the
        // list as it was.
        m_modules.clear();
        for (const Json &m : json::liste(b->carte(), "mods"))
            m_modules << json::commeTexte(m);
        dessiner();
    } catch (...) {
        // Unread: the sections shown stay those of the modules read before.
    }
}

QCoro::Task<> ReglagesPage::choisirDebut()
{
    QPointer<ReglagesPage> garde(this);
    // The dialog opens on the date already chosen, or on today when there is none, and offers
    // dates from 1 January 2020 to 1 January 2100. Cancelling gives no date and leaves m_form
    // unchanged.
    auto choix = ui::choisirDate(this, QStringLiteral("Début du cycle"), QDate(2020, 1, 1), QDate(2100, 1, 1),
        m_form.cycleDebut.value_or(Horloge::aujourdhui()));
    const std::optional<QDate> choisi = co_await std::move(choix);
    if (!garde || !choisi)
        co_return;
    m_form.cycleDebut = *choisi;
    dessiner();
}

QCoro::Task<> ReglagesPage::enregistrer()
{
    // The fields on screen are put through their own check first. Whether the save goes on does
    // not depend on its result but on lire below, which works on m_form, where champ has kept each
    // text up to date.
    QList<ui::ChampLu *> lus;
    for (const QLineEdit *c : contenu()->findChildren<QLineEdit *>())
        lus << ui::ChampLu::de(c);
    ui::ChampLu::verifier(lus);
    // What is saved is what this check read, never the texts read again.
    const reglages_org::Lecture lu = reglages_org::lire(m_form, m_modules);
    // A refusal stops here with its sentence, before anything is queued, and the form stays open
    // as typed.
    if (lu.refus) {
        appli::msg(this, *lu.refus);
        co_return;
    }
    QPointer<ReglagesPage> garde(this);
    // The lambda holds copies of the form and of the numbers read from it, so typing during the
    // save does not change what is written. configuration lays them over the base that
    // sauverConfiguration has merged.
    auto s = sauver([f = m_form, lu](Json base) { return configuration(f, lu, std::move(base)); });
    if (co_await std::move(s) && garde)
        appli::msg(this, QStringLiteral("Réglages enregistrés."));
}

// ---- Editors ----------------------------------------------------------------------

namespace {

// An editor's amount: framed with its sentence under the row when left, and
// the dialog kept open with it while it does not read.
void lireMontantDialogue(
    ui::DialogueSaisie *d, QLineEdit *montant, QComboBox *devise, QString (*lecture)(const QString &, const QString &))
{
    // The currency is asked of the list at each reading and not fixed when the dialog is built, so
    // the amount is judged with the currency selected at that time. lecture is the rule of the
    // entry being edited: one for fines, another for the aid of a social case.
    ui::ChampLu *lu =
        ui::lireChamp(montant, [devise, lecture](const QString &t) { return lecture(t, devise->currentText()); });
    // Callers must add the row of the amount to the dialog before calling this, because the line
    // for the reason is appended at the end of what the dialog holds by then.
    d->corps()->addWidget(lu->ligneRaison(d));
    d->definirVerification(ui::ChampLu::verificationDialogue({lu}));
}

} // namespace

// Serves three uses: existante edits a fine, modele starts a new one from a suggestion, and with
// neither the dialog starts blank. The result goes into m_form, not into the stored configuration;
// it is kept for good when the user saves the settings.
QCoro::Task<> ReglagesPage::editerSanction(
    std::optional<Sanction> existante, std::optional<reglages_org::SuggestionSanction> modele)
{
    QPointer<ReglagesPage> garde(this);
    const QStringList offerts = codes();
    // A currency that is no longer offered gives way to the first of the list. value(0) gives an
    // empty text when the list itself is empty, where an index would be out of range.
    QString devise = existante ? existante->devise : loc();
    if (!offerts.contains(devise))
        devise = offerts.value(0);
    // The fine being edited comes first, then the suggestion, then the default. The severity below
    // follows the same order.
    const QString declencheur0 = existante ? existante->declencheur
        : modele                           ? modele->declencheur
                                           : QStringLiteral("aucun");
    const QString gravite0 = existante ? existante->gravite : modele ? modele->gravite : QStringLiteral("normale");

    auto *d = new ui::DialogueSaisie(this,
        existante ? QStringLiteral("Modifier la sanction") : QStringLiteral("Nouvelle sanction"), QString(),
        existante ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"));
    d->setObjectName(QStringLiteral("dialogueSanction"));
    QLineEdit *nom = d->ajouterChamp(QStringLiteral("Intitulé"));
    nom->setText(existante ? existante->nom : modele ? modele->nom : QString());
    ui::bornerChamp(nom, "nom");
    auto *r = new QHBoxLayout();
    // sans borne : un montant, lu avant d'enregistrer
    QLineEdit *montant = ui::champSaisie(QStringLiteral("Montant fixe"), d);
    // A suggestion brings a name, a trigger and a severity but no amount, so the field stays empty
    // for a new fine.
    montant->setText(existante ? regles::fmtTaux(existante->montant) : QString());
    r->addWidget(montant, 1);
    auto *dev = listeCodes(d, offerts, devise);
    dev->setAccessibleName(QStringLiteral("Devise"));
    r->addWidget(dev);
    d->corps()->addLayout(r);
    lireMontantDialogue(d, montant, dev, &reglages_org::lectureMontantSanction);
    d->corps()->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Application"), d));
    auto *declencheurs = new QButtonGroup(d);
    for (const auto &[cle, libelle] : reglages_org::declencheurs()) {
        auto *b = new QRadioButton(libelle, d);
        // The button shows a label, while the form stores a key; the property carries the key so
        // that the choice can be read back without going through the displayed text.
        b->setProperty("cle", cle);
        b->setChecked(cle == declencheur0);
        declencheurs->addButton(b);
        d->corps()->addWidget(b);
    }
    d->corps()->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Gravité"), d));
    auto *gr = new QHBoxLayout();
    auto *gravites = new QButtonGroup(d);
    for (const auto &[cle, libelle] : reglages_org::gravites()) {
        auto *b = new ui::Puce(libelle, ui::Puce::Choix, d);
        b->setCheckable(true);
        b->setProperty("cle", cle);
        b->setChecked(cle == gravite0);
        gravites->addButton(b);
        gr->addWidget(b);
    }
    gr->addStretch(1);
    d->corps()->addLayout(gr);

    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [=, this]() {
        // If no button of a group is checked, the value the dialog started with is used, so an
        // unknown key in an existing fine is carried over instead of being lost.
        const QString declencheur =
            declencheurs->checkedButton() ? declencheurs->checkedButton()->property("cle").toString() : declencheur0;
        const QString gravite =
            gravites->checkedButton() ? gravites->checkedButton()->property("cle").toString() : gravite0;
        // A fresh code is made for a new fine alone; for an existing one an empty text is passed
        // along with the fine itself.
        return ui::valeurLue(sanctionSaisie(existante, existante ? QString() : nouveauCode(), nom->text(),
            montant->text(), dev->currentText(), declencheur, gravite));
    });
    const auto lue = co_await std::move(geste);
    if (!garde || !lue)
        co_return;
    // The result holds one of two things: a text saying why the entry is refused, or the fine to
    // keep. The text must be ruled out first, since std::get throws when the other alternative is
    // held.
    const auto &saisie = *lue;
    if (const QString *refus = std::get_if<QString>(&saisie)) {
        appli::msg(this, *refus);
        co_return;
    }
    // The last argument tells placer whether the fine is new. The page is then drawn again because
    // the rows, and the suggestions still to offer, both follow from this list.
    placer(m_form.sanctions, std::get<Sanction>(saisie), !existante);
    dessiner();
}

QCoro::Task<> ReglagesPage::editerCas(std::optional<CasSocial> existant, std::optional<QString> modele)
{
    QPointer<ReglagesPage> garde(this);
    // codes() covers the currency of the solidarity fund and those of the fines, but not those of
    // the cases. With CDF and USD offered and a case in EUR, the list becomes CDF, USD, EUR and
    // opens on EUR, where listeCodes alone would have fallen back to CDF.
    QStringList offerts = codes();
    const QString devise = existant ? existant->devise : loc();
    // The case keeps a currency no longer offered unless another is picked.
    if (!devise.isEmpty() && !offerts.contains(devise))
        offerts.append(devise);
    auto *d = new ui::DialogueSaisie(this,
        existant ? QStringLiteral("Modifier le cas social") : QStringLiteral("Cas social pris en charge"), QString(),
        existant ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"));
    d->setObjectName(QStringLiteral("dialogueCas"));
    QLineEdit *nom = d->ajouterChamp(QStringLiteral("Cas (ex. : décès, maladie, naissance)"));
    nom->setText(existant ? existant->nom : modele.value_or(QString()));
    ui::bornerChamp(nom, "nom");
    auto *r = new QHBoxLayout();
    // sans borne : un montant, lu avant d'enregistrer
    QLineEdit *montant = ui::champSaisie(QStringLiteral("Aide prévue (vide = au cas par cas)"), d);
    // An amount of 0 is shown as an empty field, which the label explains as an aid decided case
    // by case. Showing 0 would suggest that no aid is given.
    montant->setText(existant && existant->montant != 0 ? regles::fmtTaux(existant->montant) : QString());
    r->addWidget(montant, 1);
    auto *dev = listeCodes(d, offerts, devise);
    dev->setAccessibleName(QStringLiteral("Devise"));
    r->addWidget(dev);
    d->corps()->addLayout(r);
    // Called once the row is in the dialog, with the reading meant for an aid and not the one for
    // fines.
    lireMontantDialogue(d, montant, dev, &reglages_org::lectureAideCas);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [=, this]() {
        return ui::valeurLue(
            casSaisi(existant, existant ? QString() : nouveauCode(), nom->text(), montant->text(), dev->currentText()));
    });
    const auto lue = co_await std::move(geste);
    if (!garde || !lue)
        co_return;
    const auto &saisie = *lue;
    if (const QString *refus = std::get_if<QString>(&saisie)) {
        appli::msg(this, *refus);
        co_return;
    }
    // As with the fines, the case goes into m_form alone and waits there for the settings to be
    // saved; a case refused above has left the list untouched.
    placer(m_form.cas, std::get<CasSocial>(saisie), !existant);
    dessiner();
}

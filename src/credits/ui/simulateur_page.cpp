/*
 * Computes a loan simulation as the user types and offers it as a PDF. Chips and fields write to
 * m_saisie, the one record of the inputs, and then call actualiser, which computes the result,
 * swaps the result panel and shows or hides the share button. Sharing builds its document from
 * m_saisie as well, not from the panel on screen. The widgets must be built in full before the
 * first actualiser, since it touches both columns.
 */
#include "credits/ui/simulateur_page.h"
#include "platform/ui/texte.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/colonnes.h"

#include "base/theme.h"
#include "engine/credits.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

namespace {

// From this width the inputs stand on the left and the result on the right.
constexpr int largeurDeuxColonnesSim = 860;

} // namespace

SimulateurPage::SimulateurPage(Json org, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Simulateur de crédit"), parent, 1100), m_org(std::move(org)),
      m_devise(json::texte(m_org, "devise_reference"))
{
    setObjectName(QStringLiteral("SimulateurPage"));
    construire();
    actualiser();
}

// Builds a row of chips and calls choisir with the code of the chip chosen. The starting chip is
// checked before the signal is connected, so building the page never calls choisir, whose handlers
// run actualiser on widgets that may not exist yet.
QButtonGroup *SimulateurPage::groupePuces(const QList<QPair<QString, QString>> &choix, const QString &courant,
    QWidget *parent, QBoxLayout *rangee, std::function<void(QString)> choisir)
{
    // One exclusive group: Tab reaches the chosen chip, the arrows move
    // between the chips and choose.
    auto *groupe = new QButtonGroup(parent);
    groupe->setExclusive(true);
    auto *conteneur = new QWidget(parent);
    auto *flux = new ui::Flux(conteneur, 8);
    for (const auto &[code, libelle] : choix) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, conteneur);
        p->setObjectName(QStringLiteral("puce_") + code);
        p->setProperty("code", code);
        p->setChecked(code == courant);
        groupe->addButton(p);
        flux->addWidget(p);
    }
    // A change of choice fires twice, once for the chip released and once for the one taken. Going
    // from groupe to echeances, only echeances comes with coche true, so choisir runs once.
    connect(groupe, &QButtonGroup::buttonToggled, this, [choisir](QAbstractButton *b, bool coche) {
        if (coche)
            choisir(b->property("code").toString());
    });
    rangee->addWidget(conteneur);
    return groupe;
}

void SimulateurPage::construire()
{
    auto *cadre = new ui::Colonnes(largeurDeuxColonnesSim, contenu());
    corps()->addWidget(cadre);
    corps()->addStretch(1);

    auto *formulaire = new QWidget(cadre);
    auto *f = new QVBoxLayout(formulaire);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(8);
    cadre->ajouter(formulaire);

    groupePuces({{QStringLiteral("groupe"), QStringLiteral("Règle du groupe")},
                    {QStringLiteral("echeances"), QStringLiteral("Prêt à échéances")}},
        m_saisie.genre, formulaire, f, [this](QString g) {
            m_saisie.genre = g;
            actualiser();
        });
    f->addSpacing(4);
    champsSaisie(formulaire, f);
    f->addWidget(blocEcheances(formulaire));
    cadre->ajouter(colonneResultat(cadre));
    // Connected last: champsSaisie has already set the starting duration, and a refresh needs the
    // blocks and the share button made above.
    liaisonsClavier();
}

// Amount, rate with its hint, and duration.
void SimulateurPage::champsSaisie(QWidget *formulaire, QVBoxLayout *f)
{
    m_montant = ui::ajouterChampEtiquete(f, simulateur::libelleMontant(m_devise), formulaire);
    m_montant->setObjectName(QStringLiteral("montant"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_taux = ui::champSaisie(QString(), formulaire);
    m_taux->setObjectName(QStringLiteral("taux"));
    m_taux->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Kept in a member, like the hint below, because actualiser changes both texts with the kind
    // of loan.
    m_libelleTaux = ui::etiqueter(m_taux, formulaire);
    f->addWidget(m_libelleTaux);
    f->addWidget(m_taux);
    m_aideTaux = ui::texte(ui::Role::PetiteNote, QString(), formulaire);
    f->addWidget(m_aideTaux);
    m_duree = ui::ajouterChampEtiquete(f, QStringLiteral("Durée (mois)"), formulaire);
    m_duree->setObjectName(QStringLiteral("duree"));
    m_duree->setInputMethodHints(Qt::ImhDigitsOnly);
    m_duree->setText(m_saisie.duree);
    // Each field is tied to its own reading function and shows its reason underneath. The list is
    // kept so that partagerSiPossible can check the three at once.
    m_lus = {ui::lireChamp(m_montant, &simulateur::lectureMontant)->raisonSousLeChamp(),
        ui::lireChamp(m_taux, &simulateur::lectureTaux)->raisonSousLeChamp(),
        ui::lireChamp(m_duree, &simulateur::lectureDuree)->raisonSousLeChamp()};
}

// How an instalment loan is repaid: the period, and the calculation unless
// it is paid at the end in one go.
QWidget *SimulateurPage::blocEcheances(QWidget *formulaire)
{
    m_blocEcheances = new QWidget(formulaire);
    auto *e = new QVBoxLayout(m_blocEcheances);
    e->setContentsMargins(0, 8, 0, 0);
    e->setSpacing(6);
    e->addWidget(ui::texte(ui::Role::Legende, QStringLiteral("Remboursement"), m_blocEcheances, theme::texte()));
    groupePuces({{QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")},
                    {QStringLiteral("trimestrielle"), QStringLiteral("Chaque trimestre")},
                    {QStringLiteral("semestrielle"), QStringLiteral("Chaque semestre")},
                    {QStringLiteral("annuelle"), QStringLiteral("Chaque année")},
                    {QStringLiteral("in_fine"), QStringLiteral("En une fois, à la fin")}},
        m_saisie.periodicite, m_blocEcheances, e, [this](QString p) {
            m_saisie.periodicite = p;
            actualiser();
        });
    e->addWidget(blocCalcul());
    return m_blocEcheances;
}

QWidget *SimulateurPage::blocCalcul()
{
    m_blocCalcul = new QWidget(m_blocEcheances);
    auto *c = new QVBoxLayout(m_blocCalcul);
    c->setContentsMargins(0, 6, 0, 0);
    c->setSpacing(6);
    c->addWidget(ui::texte(ui::Role::Legende, QStringLiteral("Calcul"), m_blocCalcul, theme::texte()));
    QButtonGroup *calcul = groupePuces({{QStringLiteral("constant"), QStringLiteral("Capital égal")},
                                           {QStringLiteral("annuite"), QStringLiteral("Échéances égales")}},
        m_saisie.mode, m_blocCalcul, c, [this](QString m) {
            m_saisie.mode = m;
            actualiser();
        });
    // A code other than constant gets the second text, so a third way of calculating added above
    // would need its own case here.
    for (QAbstractButton *b : calcul->buttons())
        b->setToolTip(b->property("code") == QLatin1String("constant")
                ? QStringLiteral("Capital égal à chaque échéance (intérêts dégressifs)")
                : QStringLiteral("Échéances égales (annuités constantes)"));
    return m_blocCalcul;
}

// The result, drawn again at each change, and the share button.
QWidget *SimulateurPage::colonneResultat(QWidget *cadre)
{
    auto *droite = new QWidget(cadre);
    auto *d = new QVBoxLayout(droite);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(12);
    // Stays empty until actualiser, which puts one panel in it and replaces that panel at each
    // change. The share button sits outside it and so survives the swap.
    m_zoneResultat = new QVBoxLayout;
    m_zoneResultat->setSpacing(0);
    d->addLayout(m_zoneResultat);
    m_partager = new ui::BoutonPlein(QStringLiteral("Partager la simulation (PDF)"), droite);
    m_partager->setObjectName(QStringLiteral("partager"));
    m_partager->setIcon(ui::icone(QStringLiteral("picture_as_pdf"), theme::blanc(), 20));
    m_partager->setToolTip(QStringLiteral("Partager la simulation (PDF) · Ctrl+P"));
    connect(m_partager, &QPushButton::clicked, this, [this]() { partager(); });
    d->addWidget(m_partager, 0, Qt::AlignLeft);
    return droite;
}

void SimulateurPage::liaisonsClavier()
{
    for (QLineEdit *champ : {m_montant, m_taux, m_duree}) {
        // A change in one field copies all three, so m_saisie matches the screen whichever was
        // edited. textChanged also reports text set by code, unlike textEdited.
        connect(champ, &QLineEdit::textChanged, this, [this]() {
            m_saisie.montant = m_montant->text();
            m_saisie.taux = m_taux->text();
            m_saisie.duree = m_duree->text();
            actualiser();
        });
        // Enter shares the simulation once it can be computed; before,
        // it says under each field what does not read.
        connect(champ, &QLineEdit::returnPressed, this, [this]() { partagerSiPossible(); });
    }
    auto *raccourci = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
    connect(raccourci, &QShortcut::activated, this, [this]() { partagerSiPossible(); });
    setTabOrder(m_montant, m_taux);
    setTabOrder(m_taux, m_duree);
}

// The button's visibility stands for a valid result, as actualiser sets it from r.valide.
// isVisible() is also false while the page itself is hidden, and then the fields are checked and
// no document is made.
void SimulateurPage::partagerSiPossible()
{
    if (m_partager->isVisible())
        partager();
    else
        ui::ChampLu::verifier(m_lus);
}

// Must run after a change to m_saisie. It updates the wording and the visible blocks first, then
// computes the result and replaces the panel.
void SimulateurPage::actualiser()
{
    const bool echeances = m_saisie.genre == QLatin1String("echeances");
    m_libelleTaux->setText(
        echeances ? QStringLiteral("Taux d'intérêt annuel (%)") : QStringLiteral("Taux d'intérêt du groupe (%)"));
    // The label's text is reused so that the visible label, the placeholder and the name given to
    // screen readers cannot drift apart.
    m_taux->setPlaceholderText(m_libelleTaux->text());
    m_taux->setAccessibleName(m_libelleTaux->text());
    m_aideTaux->setText(echeances ? QStringLiteral("Comme dans un contrat d'IMF ou de banque.")
                                  : QStringLiteral("Intérêt payé une fois sur le montant, comme les crédits Nuvra."));
    m_blocEcheances->setVisible(echeances);
    // This block sits inside m_blocEcheances, so the group rule hides it whatever the period. With
    // instalments it shows for mensuelle, for example, and hides for in_fine, where the loan is
    // paid in one go.
    m_blocCalcul->setVisible(m_saisie.periodicite != QLatin1String("in_fine"));

    const simulateur::Resultat r = simulateur::resultat(m_saisie, m_devise, credits::aujourdhui());
    auto *panneau = new QWidget(contenu());
    panneau->setObjectName(QStringLiteral("resultat"));
    auto *v = new QVBoxLayout(panneau);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    if (!r.valide) {
        auto *l = ui::texte(ui::Role::Note, simulateur::messageInvalide(), panneau);
        l->setObjectName(QStringLiteral("invalide"));
        v->addWidget(l);
    } else {
        v->addWidget(carteResultat(r, panneau));
    }
    // Deleted at once and not later: a deleted widget leaves its layout, so the new panel takes
    // its place and the two never show together. The signals that lead here come from chips and
    // fields outside the panel, so no sender is destroyed while it is emitting.
    if (m_resultat)
        delete m_resultat;
    m_resultat = panneau;
    m_zoneResultat->addWidget(panneau);
    m_partager->setVisible(r.valide);
}

// The figures of the simulation, its note and its instalments.
QWidget *SimulateurPage::carteResultat(const simulateur::Resultat &r, QWidget *panneau)
{
    auto *carte = new ui::Carte(panneau);
    carte->setObjectName(QStringLiteral("carteResultat"));
    auto *cv = new QVBoxLayout(carte);
    cv->setContentsMargins(18, 14, 18, 14);
    cv->setSpacing(6);
    for (const simulateur::LigneResultat &ligne : r.lignes) {
        auto *rang = new QHBoxLayout;
        auto *lib = ui::texte(ui::Role::Note, ligne.libelle, carte);
        auto *val = ui::texte(ligne.fort ? ui::Role::Entete : ui::Role::Accent, ligne.valeur, carte,
            ligne.fort ? theme::em() : theme::texte());
        val->setObjectName(QStringLiteral("valeur"));
        // The values share one object name, so this property is what tells one line's value from
        // another's.
        val->setProperty("libelle", ligne.libelle);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rang->addWidget(lib, 1);
        rang->addWidget(val, 1);
        cv->addLayout(rang);
    }
    if (!r.note.isEmpty()) {
        auto *note = ui::texte(ui::Role::PetiteNote, r.note, carte);
        note->setObjectName(QStringLiteral("noteRetard"));
        cv->addSpacing(4);
        cv->addWidget(note);
    }
    if (!r.rangees.isEmpty())
        tableEcheances(r, carte, cv);
    return carte;
}

// Expects at least one row: carteResultat calls it only when r.rangees is not empty, otherwise the
// line drawn first would stand above an empty table.
void SimulateurPage::tableEcheances(const simulateur::Resultat &r, QWidget *carte, QVBoxLayout *cv)
{
    auto *trait = new QFrame(carte);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
    cv->addWidget(trait);
    auto *table = new QWidget(carte);
    table->setObjectName(QStringLiteral("tableEcheances"));
    auto *g = new QGridLayout(table);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(4);
    g->setColumnMinimumWidth(0, 28);
    g->setColumnStretch(1, 1);
    for (int i = 0; i < r.rangees.size(); ++i) {
        const simulateur::RangeeEcheance &x = r.rangees[i];
        // The number shown is the one the row carries, while i is only its place in the grid; the
        // two need not start from the same value.
        g->addWidget(ui::texte(ui::Role::PetiteNote, QString::number(x.numero), table), i, 0);
        g->addWidget(ui::texte(ui::Role::PetiteNote, x.date, table, theme::texte()), i, 1);
        auto *m = ui::texte(ui::Role::Legende, x.montant, table, theme::texte());
        m->setObjectName(QStringLiteral("aPayer"));
        m->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(m, i, 2);
    }
    cv->addWidget(table);
    // This text comes ready-made with the result and goes below the table, in the card's own
    // layout; when it is empty no label is added.
    if (!r.suite.isEmpty()) {
        auto *suite = ui::texte(ui::Role::PetiteNote, r.suite, carte);
        suite->setObjectName(QStringLiteral("suite"));
        cv->addWidget(suite);
    }
}

QCoro::Task<> SimulateurPage::partager()
{
    // Does not rely on the button being hidden: inputs that do not read end here, before a
    // document is built.
    if (!simulateur::lire(m_saisie).valide)
        co_return;
    QPointer<SimulateurPage> garde(this);
    // Built from the inputs and the day's date at the moment of sharing, so the document is
    // computed afresh and not copied from the panel.
    auto partage = recu::partagerDoc(this, simulateur::document(m_org, m_saisie, credits::aujourdhui()));
    co_await std::move(partage);
    if (!garde)
        co_return;
}

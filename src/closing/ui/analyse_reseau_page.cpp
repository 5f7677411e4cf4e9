/*
 * Lets a person describe a scheme and shows its risk beside the form, worked out again after each
 * change. m_etat holds what is typed and is the shared state: field signals copy the texts into
 * it, the period dialog edits its list, and actualiser then replaces the whole result panel from
 * it. The page stores nothing itself: enregistrer closes it with the analysis as JSON, once no
 * figure is refused. The dialog and the sharing are coroutines that may outlive the page, so each
 * checks a guarded pointer after its wait. The widgets are built before the first refresh, which
 * writes into them.
 */
#include "closing/ui/analyse_reseau_page.h"
#include "platform/ui/colonnes.h"

#include "base/theme.h"
#include "closing/ui/graphiques.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int largeurDeuxColonnesAnalyse = 900;

// The default colour is evaluated at each call, so a label takes the theme in force when it is
// made. Wrapping is on because the alerts are full sentences that must not widen the column.
QLabel *texteAnalyse(const QString &t, QWidget *parent, double taille = 1.0, QFont::Weight g = QFont::Normal,
    const QColor &c = theme::texte())
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(taille, g));
    ui::teinter(l, c);
    return l;
}

// A switch with its label on the left, the whole row answering a click.
ui::Interrupteur *interrupteurAnalyse(QVBoxLayout *colonne, const QString &libelle, QWidget *parent)
{
    auto *rang = new QHBoxLayout;
    auto *l = texteAnalyse(libelle, parent);
    auto *i = new ui::Interrupteur(parent);
    // The wording sits in a separate label, so the switch is given it as a name for assistive
    // tools.
    i->setAccessibleName(libelle);
    i->setFocusPolicy(Qt::StrongFocus);
    l->setBuddy(i);
    rang->addWidget(l, 1);
    rang->addWidget(i, 0, Qt::AlignVCenter);
    colonne->addLayout(rang);
    return i;
}

// The class found, where the money comes from, the alerts and what the
// class asks of the person.
ui::Carte *carteResultat(const ResultatRisque &r, QWidget *parent)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("carteResultat"));
    // A fraudulent class takes the alert styling instead of the highlight, not on top of it.
    if (r.frauduleux)
        ui::definirPropriete(carte, "alerte", true);
    else
        carte->definirSurlignee(true);
    auto *c = new QVBoxLayout(carte);
    c->setContentsMargins(16, 14, 16, 14);
    c->setSpacing(8);
    auto *classe = texteAnalyse(
        risques::libelleClasse(r.classe), carte, 1.3, QFont::Bold, r.frauduleux ? theme::bord() : theme::em());
    classe->setObjectName(QStringLiteral("classe"));
    c->addWidget(classe);
    // Takes a value already in percent, which is why _pct, which multiplies by 100, is not used.
    // Comparing montant0 with the dash serves as the test for a value that is no number.
    const auto pourcent = [](double x) {
        return risques::montant0(x) == QStringLiteral("—")
            ? QStringLiteral("—")
            : QString::fromStdString(credits::texteFixe(x, 0)) + QStringLiteral(" %");
    };
    // A bar needs a finite length, so a share that is no number is drawn as 0.
    const double adhesions = std::isfinite(r.partAdhesions) ? r.partAdhesions * 100 : 0;
    // Coverage is capped for the bar only: sales of 2.5 times the payouts draw as 100 %, while the
    // report prints 250 %. The colour below still looks at the uncapped value.
    const double couverture = std::isfinite(r.couverture) ? std::min(r.couverture, 1.0) * 100 : 0;
    auto *parts = new BarresH(
        {{QStringLiteral("Argent des adhésions"), adhesions, r.partAdhesions > 0.5 ? theme::bord() : theme::em()},
            {QStringLiteral("Paiements couverts par les ventes"), couverture,
                r.couverture >= 1 ? theme::em() : theme::couleurAttention()}},
        pourcent, carte);
    parts->setObjectName(QStringLiteral("barresParts"));
    c->addWidget(parts);
    // The alerts keep the order in which analyserReseau wrote them; only the icon's colour depends
    // on the class.
    for (const QString &t : r.avertissements) {
        auto *rang = new QHBoxLayout;
        auto *icone = new QLabel(carte);
        icone->setPixmap(
            ui::imageIcone(QStringLiteral("warning"), r.frauduleux ? theme::bord() : theme::couleurAttention(), 16));
        icone->setAlignment(Qt::AlignTop);
        rang->addWidget(icone, 0, Qt::AlignTop);
        auto *l = texteAnalyse(t, carte, 0.93);
        l->setObjectName(QStringLiteral("alerte"));
        rang->addWidget(l, 1);
        c->addLayout(rang);
    }
    if (r.frauduleux) {
        auto *l =
            texteAnalyse(QStringLiteral("Mécanisme manifestement frauduleux. Nuvra refuse de le gérer comme une "
                                        "organisation d'épargne et de crédit et n'automatise aucune redistribution "
                                        "des cotisations des nouveaux aux anciens. Ne versez pas d'argent ; "
                                        "signalez-le aux autorités compétentes."),
                carte, 0.93, QFont::DemiBold, theme::bord());
        l->setObjectName(QStringLiteral("avisFraude"));
        c->addWidget(l);
    }
    // Even the favourable class gets a reserve, so that it does not read as an approval.
    if (r.classe == QLatin1String("mlm"))
        c->addWidget(texteAnalyse(QStringLiteral("Activité commerciale réelle apparente : un examen juridique reste "
                                                 "nécessaire avant toute activation."),
            carte, 0.93));
    return carte;
}

// The simulated cash at a few months, and the month it runs dry if it does.
ui::Carte *carteSimulation(const ResultatRisque &r, QWidget *parent)
{
    auto *sim = new ui::Carte(parent);
    sim->setObjectName(QStringLiteral("carteSimulation"));
    auto *s = new QVBoxLayout(sim);
    s->setContentsMargins(16, 14, 16, 14);
    s->setSpacing(8);
    s->addWidget(texteAnalyse(QStringLiteral("Simulation de la caisse (36 mois)"), sim, 1.0, QFont::Bold, theme::em()));
    // The wording follows moisCessation alone, which marks the first month below zero even if the
    // cash recovers later.
    auto *issue = r.moisCessation
        ? texteAnalyse(QStringLiteral("Cessation de paiement au mois ") + QString::number(*r.moisCessation) + u'.', sim,
            1.0, QFont::Normal, theme::bord())
        : texteAnalyse(
            QStringLiteral("La caisse reste positive avec ces hypothèses."), sim, 1.0, QFont::Normal, theme::em());
    issue->setObjectName(QStringLiteral("issueSimulation"));
    s->addWidget(issue);
    QList<LigneBarre> mois;
    // Five of the 36 months are enough to show the trend. Month m sits at index m - 1, and a month
    // beyond the list is left out instead of being read out of range.
    for (int m : {3, 6, 12, 24, 36}) {
        if (m > r.caisseMois.size())
            continue;
        const double x = r.caisseMois[m - 1];
        // A balance that is no number (an overflowing simulation) is no bar
        // length: drawn empty, its amount "—".
        mois.append({QStringLiteral("Mois ") + QString::number(m), std::isfinite(x) ? x : 0,
            std::isfinite(x) && x < 0 ? theme::bord() : theme::em()});
    }
    // The raw balances, picked with the same months and the same size test as the bars, so that
    // both lists match index by index.
    QList<double> vraies;
    for (int m : {3, 6, 12, 24, 36})
        if (m <= r.caisseMois.size())
            vraies.append(r.caisseMois[m - 1]);
    // The bars received 0 in place of a balance that is no number, so their own labels could not
    // tell it from a true zero. The texts are therefore replaced afterwards, which relies on
    // BarresH naming its labels "valeurBarre" and holding them in bar order.
    auto *barres = new BarresH(mois, nullptr, sim);
    barres->setObjectName(QStringLiteral("barresCaisse"));
    // The printed amounts keep the sign and say "—" for no number.
    const auto valeurs = barres->findChildren<QLabel *>(QStringLiteral("valeurBarre"));
    // Stops at the shorter list, so a label without a balance keeps its text.
    for (qsizetype i = 0; i < valeurs.size() && i < vraies.size(); ++i)
        valeurs[i]->setText(risques::montant0(vraies[i]));
    s->addWidget(barres);
    return sim;
}

} // namespace

// m_etat is filled in the initialiser list because construire copies it into the fields. The two
// refreshes come last: they write into the period list, the error label and the result area that
// construire creates.
AnalyseReseauPage::AnalyseReseauPage(Json org, std::optional<AnalyseReseau> analyse, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Analyse du réseau"), parent, 1200), m_org(std::move(org)),
      m_etat(risques::etatInitial(analyse))
{
    setObjectName(QStringLiteral("AnalyseReseauPage"));
    QToolButton *sauver = barre()->ajouterAction(
        ui::icone(QStringLiteral("save"), Qt::white), QStringLiteral("Enregistrer"), [this]() { enregistrer(); });
    sauver->setObjectName(QStringLiteral("enregistrer"));
    auto *ctrlS = new QShortcut(QKeySequence::Save, this);
    connect(ctrlS, &QShortcut::activated, this, [this]() { enregistrer(); });
    auto *ctrlN = new QShortcut(QKeySequence::New, this);
    // Without a position, periode adds a new one. The task it returns is dropped: a QCoro task
    // starts at once and goes on by itself.
    connect(ctrlN, &QShortcut::activated, this, [this]() { periode(); });
    construire();
    actualiserPeriodes();
    actualiser();
}

void AnalyseReseauPage::construire()
{
    auto *cadre = new ui::Colonnes(largeurDeuxColonnesAnalyse, contenu());
    corps()->addWidget(cadre);
    corps()->addStretch(1);

    auto *formulaire = new QWidget(cadre);
    auto *f = new QVBoxLayout(formulaire);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(8);
    cadre->ajouter(formulaire);
    ajouterChamps(f, formulaire);
    ajouterPeriodes(f, formulaire);
    cadre->ajouter(colonneResultat(cadre));
    // Connected last, once every field exists and is prefilled. Earlier, setting the first text
    // would run the handler, which reads all the fields, some of them not yet created, and would
    // overwrite m_etat with blanks.
    suivreSaisie();
}

// What is typed about the system: its name, the two switches, the figures,
// and the messages of the refused ones.
void AnalyseReseauPage::ajouterChamps(QVBoxLayout *f, QWidget *formulaire)
{
    m_nom = ui::ajouterChampEtiquete(f, QStringLiteral("Nom du système ou de la société"), formulaire);
    m_nom->setObjectName(QStringLiteral("nom"));
    // Prefilled from the state, here and in the fields below; for a new analysis these are blanks
    // and switches turned off.
    m_nom->setText(m_etat.nom);
    ui::bornerChamp(m_nom, "nom");
    m_produit = interrupteurAnalyse(f, QStringLiteral("Vend un vrai produit ou service à des clients"), formulaire);
    m_produit->setObjectName(QStringLiteral("produit"));
    m_produit->setChecked(m_etat.produit);
    m_recrutement = interrupteurAnalyse(f, QStringLiteral("On gagne en faisant entrer d'autres personnes"), formulaire);
    m_recrutement->setObjectName(QStringLiteral("recrutement"));
    m_recrutement->setChecked(m_etat.recrutement);
    // sans borne : des nombres, lus à l'analyse
    m_rendement = ui::ajouterChampEtiquete(f, risques::libelleRendement(), formulaire);
    m_rendement->setObjectName(QStringLiteral("rendement"));
    // Only a hint for on-screen keyboards: letters can still be typed, and are refused when the
    // text is read.
    m_rendement->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_rendement->setText(m_etat.rendement);
    // sans borne : un nombre, lu à l'analyse
    m_engagements = ui::ajouterChampEtiquete(f, risques::libelleEngagements(), formulaire);
    m_engagements->setObjectName(QStringLiteral("engagements"));
    m_engagements->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_engagements->setText(m_etat.engagements);
    // sans borne : un nombre, lu à l'analyse
    m_population = ui::ajouterChampEtiquete(f, risques::libellePopulation(), formulaire);
    m_population->setObjectName(QStringLiteral("population"));
    m_population->setInputMethodHints(Qt::ImhDigitsOnly);
    m_population->setText(m_etat.population);
    // Starts empty; actualiser fills it and hides it when nothing is refused.
    m_erreurs = texteAnalyse(QString(), formulaire, 0.9, QFont::Normal, theme::bord());
    m_erreurs->setObjectName(QStringLiteral("erreurs"));
    f->addWidget(m_erreurs);
}

// The observed flows: their heading with the button of a new period, then
// the periods, each opening its dialog.
void AnalyseReseauPage::ajouterPeriodes(QVBoxLayout *f, QWidget *formulaire)
{
    auto *entete = new QHBoxLayout;
    entete->addWidget(texteAnalyse(QStringLiteral("Flux observés"), formulaire, 1.15, QFont::DemiBold), 1);
    auto *ajout = new ui::BoutonTexte(QStringLiteral("Période"), formulaire, QStringLiteral("add"));
    ajout->setObjectName(QStringLiteral("ajouterPeriode"));
    ajout->setToolTip(QStringLiteral("Ajouter une période · Ctrl+N"));
    connect(ajout, &QPushButton::clicked, this, [this]() { periode(); });
    entete->addWidget(ajout);
    f->addSpacing(6);
    f->addLayout(entete);

    // Rows follow m_etat.periodes one for one, so the row number handed to periode is the index in
    // that list. Sorting or filtering the widget would break this.
    m_periodes = new QListWidget(formulaire);
    m_periodes->setObjectName(QStringLiteral("listePeriodes"));
    // No scroll bars, because actualiserPeriodes fixes the height to hold every row and the page
    // itself scrolls.
    m_periodes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_periodes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_periodes->setWordWrap(true);
    m_periodes->setTextElideMode(Qt::ElideRight);
    m_periodes->setSpacing(2);
    // Enter (or a click) on a period opens its dialog.
    connect(m_periodes, &QListWidget::itemActivated, this, [this](QListWidgetItem *i) { periode(m_periodes->row(i)); });
    connect(m_periodes, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { periode(m_periodes->row(i)); });
    f->addWidget(m_periodes);
    auto *trait = new QFrame(formulaire);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
    f->addWidget(trait);
}

// The result panel's place, the share button and the notice under them.
QWidget *AnalyseReseauPage::colonneResultat(QWidget *cadre)
{
    auto *droite = new QWidget(cadre);
    auto *d = new QVBoxLayout(droite);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(12);
    // An empty layout keeps the place of the result: actualiser swaps the panel inside it, and the
    // share button and the notice stay below.
    m_zoneResultat = new QVBoxLayout;
    d->addLayout(m_zoneResultat);
    auto *partage = new ui::BoutonPlein(QStringLiteral("Partager l'analyse (PDF)"), droite);
    partage->setObjectName(QStringLiteral("partager"));
    partage->setIcon(ui::icone(QStringLiteral("share"), theme::blanc(), 20));
    partage->setToolTip(QStringLiteral("Partager l'analyse (PDF) · Ctrl+P"));
    connect(partage, &QPushButton::clicked, this, [this]() { partager(); });
    // The shortcut belongs to the page, so it works wherever the focus is within it and not just
    // on the button.
    auto *ctrlP = new QShortcut(QKeySequence::Print, this);
    connect(ctrlP, &QShortcut::activated, this, [this]() { partager(); });
    d->addWidget(partage, 0, Qt::AlignLeft);
    auto *pied = texteAnalyse(QStringLiteral("Analyse indicative à partir des données saisies ; elle ne remplace pas "
                                             "l'avis d'un juriste ou de l'autorité de supervision."),
        droite, 0.79, QFont::Normal, theme::gris());
    d->addWidget(pied);
    return droite;
}

// Every change typed or switched rebuilds the result; Enter saves.
void AnalyseReseauPage::suivreSaisie()
{
    // Copies every field whichever one changed, which keeps a single handler for all signals. The
    // texts are kept as typed, refused ones included, and the periods are left alone since only
    // the dialog changes them.
    const auto suivre = [this]() {
        m_etat.nom = m_nom->text();
        m_etat.rendement = m_rendement->text();
        m_etat.engagements = m_engagements->text();
        m_etat.population = m_population->text();
        m_etat.produit = m_produit->isChecked();
        m_etat.recrutement = m_recrutement->isChecked();
        actualiser();
    };
    // Enter goes through the same checks as the save button, so a refused figure also holds the
    // page open here.
    for (QLineEdit *c : {m_nom, m_rendement, m_engagements, m_population}) {
        connect(c, &QLineEdit::textChanged, this, suivre);
        connect(c, &QLineEdit::returnPressed, this, [this]() { enregistrer(); });
    }
    connect(m_produit, &QAbstractButton::toggled, this, suivre);
    connect(m_recrutement, &QAbstractButton::toggled, this, suivre);
}

void AnalyseReseauPage::actualiserPeriodes()
{
    // The list is rebuilt from scratch, which keeps rows and indexes aligned after an addition, a
    // change or a removal.
    m_periodes->clear();
    for (const PeriodeReseau &p : m_etat.periodes) {
        // Giving the list as parent also appends the item to it. The text has two lines, title
        // then amounts, and the row height below counts both.
        auto *item = new QListWidgetItem(risques::titrePeriode(p) + u'\n' + risques::sousTitrePeriode(p), m_periodes);
        item->setToolTip(QStringLiteral("Entrée : modifier ou supprimer cette période"));
    }
    // Hidden when there is no period, otherwise an empty frame would remain under the heading.
    m_periodes->setVisible(!m_etat.periodes.isEmpty());
    // The frame counts twice, top and bottom, and so does the spacing around each row. With a
    // frame of 1, a spacing of 2 and two rows of 40, the height is 2 + 44 + 44 = 90.
    int hauteur = 2 * m_periodes->frameWidth();
    for (int i = 0; i < m_periodes->count(); ++i)
        hauteur += m_periodes->sizeHintForRow(i) + 2 * m_periodes->spacing();
    m_periodes->setFixedHeight(hauteur);
}

// Called after each change of m_etat. The result is drawn even while a figure is refused; the
// messages under the form then tell which one.
void AnalyseReseauPage::actualiser()
{
    const AnalyseReseau a = analyse();
    const ResultatRisque r = risques::analyserReseau(a);
    const QStringList erreurs = risques::erreursDe(m_etat);
    m_erreurs->setText(erreurs.join(u'\n'));
    m_erreurs->setVisible(!erreurs.isEmpty());

    // A new panel is built whole instead of updating the old one, since the number of alerts and
    // the notices vary with the class.
    auto *panneau = new QWidget(contenu());
    panneau->setObjectName(QStringLiteral("resultat"));
    auto *v = new QVBoxLayout(panneau);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(carteResultat(r, panneau));
    v->addWidget(carteSimulation(r, panneau));

    // Deleting the widget also takes it out of the layout, so m_zoneResultat holds one panel at a
    // time. The immediate delete works because the calls to actualiser come from the form and the
    // dialog; a control inside the panel that triggered it would be destroyed during its own
    // signal.
    if (m_resultat)
        delete m_resultat;
    m_resultat = panneau;
    m_zoneResultat->addWidget(panneau);
}

void AnalyseReseauPage::enregistrer()
{
    // One refusal is enough to keep the page open, and only the first is announced, as the form
    // already lists them all. Without this stop, a refused figure would be saved as 0.
    const QStringList erreurs = risques::erreursDe(m_etat);
    if (!erreurs.isEmpty()) {
        appli::msg(this, erreurs.first());
        return;
    }
    // The JSON leaves as the page's closing value; placing it in the stored list is up to whoever
    // opened the page.
    fermer(QVariant::fromValue(analyse().versJson()));
}

namespace {

// A period's texts read as the dialog's OK takes them: the period, or the
// sentence said in the dialog, which stays open with what was typed.
QCoro::Task<ui::IssueGeste<PeriodeReseau>> lirePeriode(QStringList textes)
{
    const risques::LecturePeriode lu = risques::periodeDe(textes);
    if (!lu.erreur.isEmpty())
        co_return ui::RefusGeste{lu.erreur};
    co_return lu.periode;
}

} // namespace

// Edits the period at the position, or adds one when there is none. Everything after the wait
// depends on how the dialog ended: deleted, given up or accepted.
QCoro::Task<> AnalyseReseauPage::periode(std::optional<qsizetype> position)
{
    // A row that no longer matches a period is ignored before anything is opened.
    if (position && (*position < 0 || *position >= m_etat.periodes.size()))
        co_return;
    // The page may be closed while the dialog is up. The pointer then becomes null, and it is
    // tested before any member is touched again.
    QPointer<AnalyseReseauPage> garde(this);
    // The count of periods names a new one: with three in the list, the dialog proposes "Mois 4".
    const QStringList textes = risques::textesPeriode(
        position ? std::optional(m_etat.periodes[*position]) : std::nullopt, m_etat.periodes.size());
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Données de la période"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setMinimumWidth(380);
    QList<QLineEdit *> champs;
    const QStringList libelles = risques::libellesPeriode();
    // The fields are created in the order of libellesPeriode, the order in which periodeDe later
    // reads their texts.
    for (qsizetype i = 0; i < libelles.size(); ++i) {
        QLineEdit *champ = d->ajouterChamp(libelles[i]);
        champ->setObjectName(QStringLiteral("champ%1").arg(i));
        champ->setText(textes.value(i));
        // The period's name; the others are numbers, read at "OK".
        if (i == 0)
            ui::bornerChamp(champ, bornes_textes::kBorneNom);
        else
            champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        champs << champ;
    }
    // Shared between the button's handler and this coroutine, so the flag stays valid for
    // whichever of the two ends last.
    auto supprime = std::make_shared<bool>(false);
    // A new period has nothing to delete, so the button appears only when editing.
    if (position) {
        auto *supprimer = new ui::BoutonTexte(QStringLiteral("Supprimer"), d, QStringLiteral("delete"));
        supprimer->setObjectName(QStringLiteral("supprimer"));
        supprimer->definirDanger(true);
        connect(supprimer, &QPushButton::clicked, d, [d, supprime]() {
            *supprime = true;
            // The code 2 is neither Accepted (1) nor Rejected (0) in QDialog; the flag set just
            // before is what tells a deletion apart.
            d->done(2);
        });
        d->corps()->addWidget(supprimer, 0, Qt::AlignLeft);
    }
    // The fields are read each time OK is pressed and not once at opening, so a corrected text is
    // taken on the next try.
    auto geste = ui::tenirOuvert(d, [champs]() {
        QStringList lus;
        for (QLineEdit *champ : champs)
            lus << champ->text();
        return lirePeriode(lus);
    });
    const std::optional<PeriodeReseau> lue = co_await std::move(geste);
    if (!garde)
        co_return;
    // Deletion is tested before the missing period: it closes the dialog without OK, and the next
    // branch would otherwise take it for a cancel.
    if (*supprime && position)
        m_etat.periodes.removeAt(*position);
    else if (!lue)
        co_return;
    else if (position)
        m_etat.periodes[*position] = *lue;
    else
        m_etat.periodes.append(*lue);
    // The period list is no text field, so no signal reports the change: the rows and the result
    // have to be refreshed by hand.
    actualiserPeriodes();
    actualiser();
}

QCoro::Task<> AnalyseReseauPage::partager()
{
    QPointer<AnalyseReseauPage> garde(this);
    // The analysis and its result are computed afresh from the same state, so the report does not
    // depend on the panel on screen and its two parts agree.
    const AnalyseReseau a = analyse();
    auto partage = recu::partagerDoc(this, risques::rapportRisque(m_org, a, risques::analyserReseau(a)));
    co_await std::move(partage);
    // Anything added after the wait belongs below this test, since the page may be gone by then.
    if (!garde)
        co_return;
}

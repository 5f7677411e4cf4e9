/*
 * Builds the group's performance page out of the organisation data handed to afficher(). That
 * method computes the indicators, the health controls and the member counts, keeps them in the
 * page's fields, then lays out the cards from them. The chips, the indicator grid and the report
 * come after and read those fields, so the report carries the figures on screen instead of
 * computing its own. The free helpers at the top turn given values into widgets and hold no state.
 * The chips lead to other pages through the navigator.
 */
#include "closing/ui/performance_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "closing/confiance.h"
#include "closing/ui/indice_confiance_page.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "platform/ui/texte.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsPerformance()
{
    PageOrg::Options o;
    o.devises = true;
    // One load when opened: the committee reads a still picture; F5 refreshes.
    o.suivreSynchro = false;
    return o;
}

// The card comes with its vertical layout installed, so callers add rows through layout() straight
// away.
ui::Carte *cartePerf(QWidget *parent, const QString &nom)
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(nom);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(18, 14, 18, 14);
    l->setSpacing(6);
    // Keeps the rows packed at the top when the grid stretches a card to the height of a taller
    // neighbour; without it they would spread over the extra space.
    l->setAlignment(Qt::AlignTop);
    return c;
}

// A separator returns early as a bare rule, and its libelle and valeur are not read. On an
// ordinary row the label takes all the stretch, so the value sits against the right edge on a
// single line.
QWidget *lignePerf(QWidget *parent, const performance::LignePerf &x)
{
    if (x.separateur) {
        auto *f = new QFrame(parent);
        f->setFrameShape(QFrame::HLine);
        f->setObjectName(QStringLiteral("separateur"));
        f->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
        return f;
    }
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ligne"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(12);
    l->addWidget(ui::texte<ui::TexteSouple>(ui::Role::Corps, x.libelle, w), 1);
    auto *v = ui::texte(ui::Role::Legende, x.valeur, w, x.rouge ? theme::bord() : theme::texte());
    v->setObjectName(QStringLiteral("valeur"));
    v->setWordWrap(false);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(v);
    // Gives the row one spoken phrase, such as "Membres actifs : 12", with the label trimmed so
    // that padding used for display is not part of it.
    w->setAccessibleName(x.libelle.trimmed() + QStringLiteral(" : ") + x.valeur);
    w->setProperty("rouge", x.rouge);
    return w;
}

// Level 2 and above gives the check mark, exactly 1 the outlined warning, and anything lower,
// negatives included, the cross.
QString iconeNiveau(qint64 niveau)
{
    return niveau >= 2 ? QStringLiteral("check_circle")
        : niveau == 1  ? QStringLiteral("error_outline")
                       : QStringLiteral("highlight_off");
}

// One health control: its level's mark, what it checks and found, and the
// advice when it is not met.
QWidget *ligneControle(const Controle &c, QWidget *parent)
{
    const QColor couleur = performance::couleurNiveau(c.niveau);
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("controle"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    auto *i = new QLabel(w);
    i->setPixmap(ui::imageIcone(iconeNiveau(c.niveau), couleur, 22));
    l->addWidget(i, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(ui::texte(ui::Role::Valeur, c.titre, w));
    col->addWidget(ui::texte(ui::Role::PetiteNote, c.detail, w));
    // Same threshold as the check mark in iconeNiveau(): levels 0 and 1 show the advice in the
    // level's colour, level 2 leaves it out.
    if (c.niveau < 2) {
        auto *conseil = ui::texte(ui::Role::PetiteNote, c.conseil, w, couleur);
        conseil->setObjectName(QStringLiteral("conseil"));
        col->addWidget(conseil);
    }
    l->addLayout(col, 1);
    return w;
}

// The headline sums up the whole list in its words and its colour; the controls follow in the
// order they are given. An empty list leaves the headline alone.
ui::Carte *carteSante(const QList<Controle> &controles, QWidget *parent)
{
    auto *k = cartePerf(parent, QStringLiteral("sante"));
    auto *resume =
        ui::texte(ui::Role::Entete, performance::resumeSante(controles), k, performance::couleurSante(controles));
    resume->setObjectName(QStringLiteral("resumeSante"));
    k->layout()->addWidget(resume);
    for (const Controle &c : controles)
        k->layout()->addWidget(ligneControle(c, k));
    return k;
}

ui::Carte *carteMembres(const performance::ComptesMembres &membres, QWidget *parent)
{
    auto *k = cartePerf(parent, QStringLiteral("membres"));
    k->layout()->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Membres"), k, theme::em()));
    k->layout()->addWidget(lignePerf(k, {QStringLiteral("Membres actifs"), QString::number(membres.actifs)}));
    // With no active member the women's line is left out, so texteFemmes() is not called on an
    // empty group.
    if (membres.actifs > 0)
        k->layout()->addWidget(lignePerf(k, {QStringLiteral("Femmes"), performance::texteFemmes(membres)}));
    return k;
}

} // namespace

PerformancePage::PerformancePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Performance du groupe"), optionsPerformance(), parent)
{
    setObjectName(QStringLiteral("PerformancePage"));
}

// Until the currencies are loaded each code gets 2 decimals, so amounts can be formatted at any
// time.
int PerformancePage::decimales(const QString &code) const
{
    return devisesChargees() ? devises().decimalesDe(code) : 2;
}

void PerformancePage::afficher(const DonneesOrg &d)
{
    const auto dec = [this](const QString &code) { return decimales(code); };
    m_indicateurs = performance::indicateursFinanciers(d, dec, credits::aujourdhui());
    // The indicators are an input of the controls, so they must be computed first. In the other
    // order the controls would judge those of the previous build, or none at all the first time.
    m_controles = performance::bilanSante(
        Horloge::maintenant(), d.comptages(), m_indicateurs, d.membres(), d.mouvements(), d.presences(), d.reunions());
    m_membres = performance::comptesMembres(d.membres());
    QWidget *c0 = contenu();

    corps()->addWidget(carteSante(m_controles, c0));
    corps()->addWidget(puces());
    corps()->addWidget(carteMembres(m_membres, c0));
    // Without indicators one card says so in place of an empty grid; the health and member cards
    // are shown either way.
    if (m_indicateurs.isEmpty()) {
        auto *k = cartePerf(c0, QStringLiteral("aucune"));
        k->layout()->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucune opération pour le moment."), k));
        corps()->addWidget(k);
    } else {
        corps()->addWidget(grilleIndicateurs());
    }

    auto *rapport = new ui::BoutonPlein(QStringLiteral("Rapport de performance (PDF, Excel)"), c0);
    rapport->setObjectName(QStringLiteral("rapport"));
    rapport->setIcon(ui::icone(QStringLiteral("picture_as_pdf"), theme::texte()));
    // Must stay after the text is set: setting a Qt button's text replaces its shortcut.
    rapport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    rapport->setToolTip(QStringLiteral("Ctrl+P"));
    connect(rapport, &QPushButton::clicked, this, [this]() { partagerRapport(); });
    corps()->addWidget(rapport, 0, Qt::AlignLeft);

    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Utilisation du fonds : part de l'argent du groupe prêtée aux membres (une "
                       "AVEC saine prête souvent plus de 60 %). Provisions : barème indicatif ; une "
                       "COOPEC agréée suit celui de la BCC."),
        c0));
    corps()->addStretch(1);
    // Emitted last, so a listener finds the fields filled and all the widgets in place.
    emit construite();
}

// The ways out of the page: the trust index, the reminders, the simulator.
QWidget *PerformancePage::puces()
{
    auto *rangee = new QWidget(contenu());
    rangee->setObjectName(QStringLiteral("puces"));
    auto *flux = new ui::Flux(rangee, 8);
    // The keys are the chip labels themselves, which ouvrir() compares as well: a reworded label
    // has to change in both places. A label not found here gets an empty icon name.
    const QHash<QString, QString> icones = {
        {QStringLiteral("Indice de confiance du groupe"), QStringLiteral("verified")},
        {QStringLiteral("Rappels aux membres"), QStringLiteral("campaign")},
        {QStringLiteral("Simulateur de crédit"), QStringLiteral("calculate")}};
    // The chips depend on whether the registry knows RappelsPage, because ouvrir() creates that
    // page by its name.
    for (const QString &p : performance::pucesPerformance(org(), registre::existe(QStringLiteral("RappelsPage")))) {
        auto *b = new ui::Puce(p, ui::Puce::Filtre, rangee);
        b->setCheckable(false);
        b->setIcon(ui::icone(icones.value(p), theme::em()));
        // p is captured by value, since the loop's reference is gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, p]() { ouvrir(p); });
        flux->addWidget(b);
    }
    return rangee;
}

// Each currency's indicators side by side on a wide window, two to a row.
QWidget *PerformancePage::grilleIndicateurs()
{
    auto *grille = new QWidget(contenu());
    grille->setObjectName(QStringLiteral("indicateurs"));
    auto *g = new QGridLayout(grille);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    // Two columns need both a window of 900 pixels and a second currency. The width is read at
    // build time, so resizing the window does not move the cards until the next build.
    const bool large = window()->width() >= 900 && m_indicateurs.size() > 1;
    int n = 0;
    for (const IndicDevise &i : m_indicateurs) {
        auto *k = cartePerf(grille, QStringLiteral("indicateurs_") + i.codeDevise);
        k->layout()->addWidget(
            ui::texte(ui::Role::Fort, QStringLiteral("Indicateurs en ") + i.codeDevise, k, theme::em()));
        for (const auto &x : performance::lignesIndicateurs(i, m_membres.actifs, decimales(i.codeDevise)))
            k->layout()->addWidget(lignePerf(k, x));
        // With three currencies on a wide window the cards go to (0,0), (0,1) and (1,0); on a
        // narrow one they stack in rows 0, 1 and 2.
        g->addWidget(k, large ? n / 2 : n, large ? n % 2 : 0);
        ++n;
    }
    return grille;
}

// Reads what the last afficher() left in the fields, so before a first build there are no
// indicators or controls to report. The date is that of the call, not of the load.
DocNuvra PerformancePage::document() const
{
    return performance::documentPerformance(
        org(), m_indicateurs, m_controles, [this](const QString &c) { return decimales(c); }, m_membres,
        Horloge::aujourdhui());
}

QCoro::Task<> PerformancePage::partagerRapport()
{
    co_await recu::partagerDoc(this, document());
}

// Does nothing without a navigator. The last branch takes any label other than the two tested, so
// a new chip needs its own branch or it would open the simulator.
void PerformancePage::ouvrir(const QString &puce)
{
    if (!navigateur())
        return;
    if (puce == QLatin1String("Indice de confiance du groupe"))
        navigateur()->empiler(new IndiceConfiancePage(org()));
    else if (puce == QLatin1String("Rappels aux membres"))
        navigateur()->empiler(registre::creer(QStringLiteral("RappelsPage"), org(), puce));
    else
        navigateur()->empiler(registre::creer(QStringLiteral("SimulateurPage"), org(), puce));
}

#include "closing/ui/cloture_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/journal.h"
#include "documents/recu.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "platform/ui/texte.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/entete_repliable.h"
#include "platform/ui/flux.h"
#include "platform/ui/repartition_colonnes.h"
#include "platform/ui/style.h"
#include "platform/ui/tableau_textes.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

PageOrg::Options optionsCloture()
{
    PageOrg::Options o;
    o.devises = true;
    // One load when opened: a sync run does not change a simulation under
    // the eyes of the committee (F5 reloads).
    o.suivreSynchro = false;
    // The members' table has a column per figure: a wide window shows it
    // whole rather than scrolling it sideways inside a narrow column.
    o.largeurMax = 1840;
    return o;
}

// A flat card in the given colour, its elements in a left-aligned column.
ui::Carte *carteCloture(QWidget *parent, const QString &nom, const QColor &couleur = theme::beige())
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(nom);
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(nom, couleur.name()));
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(18, 14, 18, 14);
    l->setSpacing(6);
    // Beside a taller card its lines stay together at the top.
    l->setAlignment(Qt::AlignTop);
    return c;
}

QVBoxLayout *colonneCloture(QWidget *c)
{
    return static_cast<QVBoxLayout *>(c->layout());
}

QFrame *traitCloture(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
    return f;
}

QLabel *titreCarteCloture(const QString &texte, QWidget *parent)
{
    auto *t = ui::texte(ui::Role::Entete, texte, parent, theme::em());
    t->setProperty("role", "titre");
    return t;
}

// The section's figures for the cycle: savings, what is shared, the loans.
ui::Carte *carteResumeCaisse(const SectionCloture &s, QWidget *parent)
{
    auto *resume = carteCloture(parent, QStringLiteral("resume_") + s.devise);
    QVBoxLayout *r = colonneCloture(resume);
    r->addWidget(ui::ligneValeur(
        QStringLiteral("Épargne totale des membres"), s.n(s.epargneTotale), resume, theme::texte(), true));
    if (s.parParts)
        r->addWidget(ui::ligneValeur(QStringLiteral("Parts achetées"), QString::number(s.totalParts), resume));
    r->addWidget(ui::ligneValeur(QStringLiteral("Intérêts encaissés"), s.n(s.interetsEncaisses), resume));
    r->addWidget(
        ui::ligneValeur(QStringLiteral("Amendes et pénalités (après dépenses)"), s.n(s.amendesNettes), resume));
    if (s.interetsDeduits + s.penalitesDeduites > 0)
        r->addWidget(ui::ligneValeur(QStringLiteral("Impayés déduits de l'épargne"),
            s.n(s.interetsDeduits + s.penalitesDeduites), resume, theme::bord()));
    r->addWidget(
        ui::ligneValeur(QStringLiteral("Bénéfices à partager"), s.n(s.beneficesAPartager), resume, theme::em(), true));
    r->addWidget(ui::ligneValeur(QStringLiteral("Fonds de solidarité à partager"), s.n(s.solidariteAPartager), resume));
    if (s.parParts && s.totalParts > 0)
        r->addWidget(ui::ligneValeur(QStringLiteral("Valeur d'une part en fin de cycle"), s.n(cloture::valeurPart(s)),
            resume, theme::texte(), true));
    r->addWidget(traitCloture(resume));
    r->addWidget(ui::ligneValeur(
        QStringLiteral("Crédits accordés pendant le cycle"), QString::number(s.creditsAccordes), resume));
    r->addWidget(ui::ligneValeur(QStringLiteral("Encours de crédit"), s.n(s.encoursCredit), resume));
    r->addWidget(ui::ligneValeur(QStringLiteral("Portefeuille à risque"),
        s.n(s.portefeuilleARisque) + QStringLiteral(" · ") + cloture::_pct(s.portefeuilleARisque, s.encoursCredit),
        resume, s.portefeuilleARisque >= 1 ? theme::bord() : theme::texte()));
    r->addWidget(ui::ligneValeur(
        QStringLiteral("Argent attendu dans les caisses"), s.n(s.argentAttendu), resume, theme::texte(), true));
    return resume;
}

ui::Carte *carteInterets(const SectionCloture &s, QWidget *parent)
{
    const QString &code = s.devise;
    auto *interets = carteCloture(parent, QStringLiteral("interets_") + code, theme::couleurDoux());
    QVBoxLayout *in = colonneCloture(interets);
    in->addWidget(titreCarteCloture(
        QStringLiteral("Intérêts acquis au cours du cycle (") + code + QStringLiteral(")"), interets));
    for (const LigneDoc &l : cloture::lignesInterets(s))
        in->addWidget(ui::ligneValeur(l.libelle, l.valeur, interets, l.gras ? theme::em() : theme::texte(), l.gras));
    return interets;
}

QToolButton *boutonTotaux(const QString &code, QWidget *parent)
{
    auto *ouvrir = new QToolButton(parent);
    ouvrir->setObjectName(QStringLiteral("totaux_") + code);
    ouvrir->setText(QStringLiteral("Totaux de tous les mouvements du cycle"));
    ouvrir->setFont(ui::police(1.0, QFont::DemiBold));
    ouvrir->setCheckable(true);
    ouvrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ouvrir->setArrowType(Qt::RightArrow);
    ouvrir->setAutoRaise(true);
    ouvrir->setFocusPolicy(Qt::StrongFocus);
    return ouvrir;
}

// The count and total of each type of movement, what came in and went out,
// and the expenses by reason, in detail (its layout empty).
void remplirTotaux(const SectionCloture &s, QWidget *detail)
{
    auto *dl = static_cast<QVBoxLayout *>(detail->layout());
    qint64 entrees = 0, sorties = 0;
    for (const auto &[type, compteTotal] : s.parType) {
        const auto &[nombre, total] = compteTotal;
        const bool neutre = credits::estNeutre(type), sortie = credits::estSortie(type);
        QString libelle = journal::libelleType(type);
        if (libelle.isEmpty())
            libelle = type;
        const QString signe = neutre ? QString() : sortie ? QStringLiteral("\u2212 ") : QStringLiteral("+ ");
        const bool memo =
            type == u"amende_due" || type == u"amende_annulee" || type == u"annulation" || type == u"validation";
        dl->addWidget(ui::ligneValeur(libelle + QStringLiteral(" (") + QString::number(nombre) + QStringLiteral(")"),
            signe + s.n(total), detail,
            sortie     ? theme::bord()
                : memo ? theme::gris()
                       : theme::texte()));
        if (sortie)
            sorties += total;
        else if (!neutre)
            entrees += total;
    }
    dl->addWidget(traitCloture(detail));
    dl->addWidget(ui::ligneValeur(QStringLiteral("TOTAL DES ENTRÉES"), s.n(entrees), detail, theme::texte(), true));
    dl->addWidget(ui::ligneValeur(
        QStringLiteral("TOTAL DES SORTIES"), QStringLiteral("\u2212 ") + s.n(sorties), detail, theme::bord(), true));
    if (!s.depensesParMotif.isEmpty()) {
        dl->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Dépenses par motif"), detail));
        for (const auto &[motif, montant] : s.depensesParMotif)
            dl->addWidget(ui::ligneValeur(motif, s.n(montant), detail, theme::bord()));
    }
}

// The marks of the computed texts become each cell's look: bold in the
// action colour (the total row), the losses colour, the action colour for
// the columns of what a member gains. The marks are taken off the texts.
enum : std::uint8_t { kSimple, kGras, kRouge, kGain };

QList<std::uint8_t> teintesMembres(const QStringList &colonnes, QList<QStringList> &rangees)
{
    const int nColonnes = int(colonnes.size());
    QList<std::uint8_t> teintes;
    teintes.reserve(rangees.size() * nColonnes);
    for (QStringList &cellules : rangees) {
        cellules.resize(nColonnes);
        for (int j = 0; j < nColonnes; ++j) {
            QString &brut = cellules[j];
            std::uint8_t k = kSimple;
            if (recu::_estGras(brut))
                k = kGras;
            else if (recu::_estRouge(brut))
                k = kRouge;
            else if (colonnes[j].startsWith(QStringLiteral("Intérêts"))
                || colonnes[j].startsWith(QStringLiteral("Part de la")))
                k = kGain;
            teintes << k;
            brut = recu::sansMarque(brut);
        }
    }
    return teintes;
}

// One table for the members: a card per member would be thousands of
// widgets in a large group.
ui::TableauTextes *tableauMembres(const SectionCloture &s, QWidget *parent)
{
    const QString &code = s.devise;
    const QStringList colonnes = cloture::colonnesMembres(s);
    QList<QStringList> rangees = cloture::rangeesMembres(s);
    rangees << cloture::totalMembres(s);
    const int nRangees = int(rangees.size()), nColonnes = int(colonnes.size());
    const QList<std::uint8_t> teintes = teintesMembres(colonnes, rangees);
    auto *modele = new ui::ModeleTextes(colonnes, std::move(rangees));
    modele->definirTeintes({{}, {theme::encreSurFond(theme::em()), true}, {theme::encreSurFond(theme::bord()), false},
        {theme::encreSurFond(theme::em()), false}});
    for (int i = 0; i < nRangees; ++i)
        for (int j = 0; j < nColonnes; ++j)
            modele->teinte(i, j, teintes[qsizetype(i) * nColonnes + j]);
    for (int j = 2; j < nColonnes; ++j)
        modele->aligner(j, Qt::AlignRight | Qt::AlignVCenter);
    auto *tableau = new ui::TableauTextes(modele, parent);
    // Long headings over short figures wrap between words.
    ui::EnteteRepliable::installer(tableau);
    tableau->setObjectName(QStringLiteral("membres_") + code);
    tableau->setAccessibleName(QStringLiteral("Partage par membre en ") + code);
    tableau->setAlternatingRowColors(true);
    // Every column as wide as its texts and its heading on at most two
    // lines (names and headings are never cut), the width beyond them shared
    // by the names and the figures (the members' numbers keep theirs); a narrow window
    // scrolls the table sideways.
    tableau->horizontalHeader()->setMinimumSectionSize(40);
    ui::RepartitionColonnes::installer(tableau, {0});
    tableau->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableau->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    tableau->setMinimumWidth(0);
    // As tall as its rows up to about twenty of them; a larger group
    // scrolls inside the table.
    tableau->setFixedHeight(tableau->hauteurPour(std::min(nRangees, 20), true));
    return tableau;
}

} // namespace

CloturePage::CloturePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Clôture de cycle"), optionsCloture(), parent)
{
    setObjectName(QStringLiteral("cloturePage"));
    // Shown once the data are there: a failed load has no button bar.
    const recu::BarreRapport barre = recu::barreRapport(this, QStringLiteral("barreCloture"),
        QStringLiteral("Rapport de clôture (imprimer, PDF, Excel)"), [this]() { partagerRapport(); });
    m_barreBas = barre.barre;
    m_rapport = barre.bouton;
    static_cast<QVBoxLayout *>(layout())->addWidget(m_barreBas);
}

void CloturePage::reconstruire()
{
    // Its colours are taken when it is built: a new palette builds it again
    // from the data held, the chosen currency kept.
    if (!estCharge())
        return;
    viderCorps();
    construire();
}

const InfoDevises *CloturePage::table() const
{
    return devisesChargees() ? &devises() : nullptr;
}

void CloturePage::afficher(const DonneesOrg &d)
{
    const QString reference = json::texte(org(), "devise_reference");
    m_sections = cloture::sections(d, table(), reference, Horloge::maintenant());
    m_dettes = creancier::dettesPreteurs(d.vue().mv, caisse::decimalesDe(table()));
    construire();
}

void CloturePage::choisirDevise(const QString &code)
{
    if (!estCharge() || code.isEmpty() || m_deviseChoisie == code)
        return;
    m_deviseChoisie = code;
    // The drop-down that asked is part of what is rebuilt: rebuilt once its
    // signal has returned.
    if (m_reconstructionDemandee)
        return;
    m_reconstructionDemandee = true;
    QTimer::singleShot(0, this, [this]() {
        m_reconstructionDemandee = false;
        viderCorps();
        construire();
        if (auto *liste = findChild<QComboBox *>(QStringLiteral("deviseConsolidee")))
            liste->setFocus(Qt::OtherFocusReason);
    });
}

void CloturePage::construire()
{
    const DonneesOrg &d = donnees();
    m_barreBas->show();
    m_rapport->setEnabled(!m_sections.isEmpty());

    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Simulation : rien n'est enregistré. Les crédits et amendes impayés sont déduits de "
                       "l'épargne ; les intérêts, amendes et le fonds de solidarité sont partagés au prorata "
                       "des parts (ou de l'épargne)."),
        contenu(), theme::texte());
    note->setObjectName(QStringLiteral("noteSimulation"));
    QColor pale = theme::dore();
    pale.setAlpha(40);
    note->setStyleSheet(
        QStringLiteral("QLabel#noteSimulation { background: %1; border-radius: 10px; padding: 10px 14px; }")
            .arg(pale.name(QColor::HexArgb)));
    corps()->addWidget(note);

    // The general report and the consolidated card side by side on a wide window.
    auto *haut = new QWidget(contenu());
    auto *flux = ui::Flux::colonnes(320, 12);
    flux->alignerEnHaut();
    flux->setContentsMargins(0, 0, 0, 0);
    haut->setLayout(flux);
    auto *general = carteCloture(haut, QStringLiteral("carteRapportGeneral"));
    colonneCloture(general)->addWidget(titreCarteCloture(QStringLiteral("Rapport général"), general));
    for (const LigneDoc &l : cloture::rapportGeneral(d.vue()))
        colonneCloture(general)->addWidget(ui::ligneValeur(l.libelle, l.valeur, general));
    flux->addWidget(general);
    if (!m_sections.isEmpty())
        flux->addWidget(carteConsolidee(haut));
    corps()->addWidget(haut);

    if (m_sections.isEmpty()) {
        auto *vide = ui::texte(ui::Role::Note, QStringLiteral("Aucune donnée à clôturer pour le moment."), contenu());
        vide->setObjectName(QStringLiteral("aucuneDonnee"));
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(24);
        corps()->addWidget(vide);
    }
    for (const SectionCloture &s : m_sections)
        ajouterSection(s);
    corps()->addStretch(1);
    emit construite();
}

QWidget *CloturePage::carteConsolidee(QWidget *parent)
{
    const QString reference = json::texte(org(), "devise_reference");
    const InfoDevises *t = table();
    const caisse::DecimalesDe decimalesDe = caisse::decimalesDe(t);
    const QStringList codes = cloture::devisesConsolidees(m_sections, t, reference);
    if (!m_deviseChoisie)
        m_deviseChoisie = reference;
    const Consolide total = cloture::consolider(m_sections, t, reference);
    const Consolide partage = cloture::consolider(m_sections, t, *m_deviseChoisie);

    auto *c = carteCloture(parent, QStringLiteral("carteConsolidee"));
    QVBoxLayout *l = colonneCloture(c);
    l->addWidget(titreCarteCloture(QStringLiteral("Total général en caisse"), c));
    for (const SectionCloture &s : m_sections)
        l->addWidget(ui::ligneValeur(QStringLiteral("En ") + s.devise, s.n(s.argentAttendu), c));
    l->addWidget(traitCloture(c));
    l->addWidget(ui::ligneValeur(
        QStringLiteral("TOTAL GÉNÉRAL"), cloture::_m(total.totalCaisse, reference, decimalesDe), c, theme::em(), true));
    for (const LigneDoc &e : cloture::equivalents(m_sections, t, reference))
        l->addWidget(ui::ligneValeur(e.libelle, e.valeur, c));

    auto *rangee = new QHBoxLayout;
    rangee->setSpacing(12);
    auto *libelle = ui::texte(ui::Role::Valeur, QStringLiteral("Partage consolidé, tout converti en :"), c);
    auto *liste = new QComboBox(c);
    liste->setObjectName(QStringLiteral("deviseConsolidee"));
    liste->setAccessibleName(QStringLiteral("Partage consolidé, tout converti en"));
    liste->addItems(codes);
    liste->setCurrentIndex(std::max<qsizetype>(0, codes.indexOf(*m_deviseChoisie)));
    libelle->setBuddy(liste);
    connect(liste, &QComboBox::currentTextChanged, this, [this](const QString &code) { choisirDevise(code); });
    rangee->addWidget(libelle, 1);
    rangee->addWidget(liste);
    l->addLayout(rangee);

    // The members in one table over a model: a line of widgets per member
    // would be thousands of widgets in a large group.
    QHash<QString, const Json *> membres;
    for (const auto &e : partage.membresParId)
        membres.insert(e.first, &e.second);
    QList<QStringList> rangees;
    rangees.reserve(qsizetype(partage.aPercevoir.size()));
    for (const auto &[id, montant] : partage.aPercevoir) {
        static const Json vide;
        const Json &membre = membres.contains(id) ? *membres.value(id) : vide;
        const QString nom = (json::estNul(membre, "numero") ? QString() : json::valeurTexte(membre, "numero"))
            + QStringLiteral(". ")
            + (json::estNul(membre, "nom_complet") ? QString() : json::valeurTexte(membre, "nom_complet"));
        rangees << QStringList{nom, cloture::_m(montant, *m_deviseChoisie, decimalesDe)};
    }
    const int n = int(rangees.size());
    auto *modele =
        new ui::ModeleTextes({QStringLiteral("Membre"), QStringLiteral("Total à percevoir")}, std::move(rangees));
    modele->aligner(1, Qt::AlignRight | Qt::AlignVCenter);
    auto *tableau = new ui::TableauTextes(modele, c);
    tableau->setObjectName(QStringLiteral("partageConsolide"));
    tableau->setAccessibleName(QStringLiteral("Partage consolidé en ") + *m_deviseChoisie);
    tableau->setShowGrid(false);
    tableau->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableau->ajusterColonnes();
    tableau->setMinimumWidth(0);
    tableau->setFixedHeight(tableau->hauteurPour(std::clamp(n, 1, 12), false));
    l->addWidget(tableau);
    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Les taux viennent de « Devises et taux ». Le détail par monnaie suit ci-dessous."), c);
    l->addWidget(note);
    return c;
}

void CloturePage::ajouterSection(const SectionCloture &s)
{
    const QString &code = s.devise;
    auto *titre = ui::texte(ui::Role::Chiffre, QStringLiteral("Caisse en ") + code, contenu());
    titre->setObjectName(QStringLiteral("titreSection"));
    titre->setProperty("role", "titre");
    corps()->addSpacing(12);
    corps()->addWidget(titre);

    // The summary and the interest side by side on a wide window.
    auto *cartes = new QWidget(contenu());
    auto *flux = ui::Flux::colonnes(320, 12);
    flux->alignerEnHaut();
    flux->setContentsMargins(0, 0, 0, 0);
    cartes->setLayout(flux);
    flux->addWidget(carteResumeCaisse(s, cartes));
    flux->addWidget(carteInterets(s, cartes));
    corps()->addWidget(cartes);

    // The cycle's totals per type, closed at first: its lines are made
    // when first opened (a page opened to be read does not build them).
    QToolButton *ouvrir = boutonTotaux(code, contenu());
    auto *detail = new QWidget(contenu());
    detail->setObjectName(QStringLiteral("detailTotaux_") + code);
    (new QVBoxLayout(detail))->setContentsMargins(12, 0, 12, 0);
    detail->hide();
    SectionCloture totaux;
    totaux.devise = s.devise;
    totaux.decimales = s.decimales;
    totaux.parType = s.parType;
    totaux.depensesParMotif = s.depensesParMotif;
    connect(ouvrir, &QToolButton::toggled, detail, [ouvrir, detail, totaux, rempli = false](bool oui) mutable {
        if (oui && !rempli) {
            remplirTotaux(totaux, detail);
            rempli = true;
        }
        ouvrir->setArrowType(oui ? Qt::DownArrow : Qt::RightArrow);
        detail->setVisible(oui);
    });
    corps()->addWidget(ouvrir, 0, Qt::AlignLeft);
    corps()->addWidget(detail);

    auto *mode = ui::texte(ui::Role::PetiteNote,
        s.parParts ? QStringLiteral("Partage au prorata des parts.")
                   : QStringLiteral("Partage au prorata de l'épargne."),
        contenu());
    mode->setObjectName(QStringLiteral("modePartage_") + code);
    corps()->addWidget(mode);

    // Said before anything is paid: the payouts beyond the group's own
    // money (a lender's money in the boxes is not its to share), and whose
    // debts the savings leave uncovered.
    if (const std::optional<cloture::EcartPartage> ecart = cloture::ecartPartage(s, m_dettes)) {
        auto *alerte = ui::texte(ui::Role::Accent, cloture::texteEcart(s, *ecart), contenu(), theme::bord());
        alerte->setObjectName(QStringLiteral("ecartPartage_") + code);
        alerte->setTextFormat(Qt::PlainText);
        alerte->setWordWrap(true);
        // Set apart on the alerts' ground: it must be read before anyone is paid.
        alerte->setStyleSheet(
            QStringLiteral("QLabel#%1 { color: %2; background: %3; border-radius: 10px; padding: 10px 14px; }")
                .arg(alerte->objectName(), theme::encreSurFond(theme::bord()).name(),
                    theme::couleurFondAlerte().name()));
        corps()->addWidget(alerte);
    }
    corps()->addWidget(tableauMembres(s, contenu()));
}

QCoro::Task<> CloturePage::partagerRapport()
{
    if (!estCharge() || m_sections.isEmpty())
        co_return;
    const DocNuvra doc = cloture::ficheCloture(org(), donnees().vue(), m_sections, table(), m_deviseChoisie);
    auto feuille = recu::partagerDoc(this, doc);
    co_await std::move(feuille);
}

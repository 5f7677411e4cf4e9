#include "credits/ui/credit_detail.h"
#include "pages/agir.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/theme.h"
#include "cash/journal.h"
#include "cash/paiements.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "core/periode_locale.h"
#include "credits/credits.h"
#include "credits/echeancier_ui.h"
#include "credits/suivi_credits.h"
#include "credits/ui/modifier_echeancier_page.h"
#include "credits/ui/renouvellement.h"
#include "credits/ui/tableau_echeances.h"
#include "credits/ui/versions_echeancier_page.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "documents/ui/partage.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace sc = suivi_credits;

namespace {

PageOrg::Options optionsDetail()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}

Json sansCredit(Json org)
{
    if (org.is_object())
        org.erase("credit_id");
    return org;
}

QWidget *ligneDetail(const sc::LigneCarte &l, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto *g = new QLabel(l.libelle, w);
    g->setFont(ui::police(1.0, l.fort ? QFont::DemiBold : QFont::Normal));
    // A value may wrap in a narrow window, never inside one of its amounts.
    auto *d = new QLabel(Montant::insecable(l.valeur), w);
    d->setObjectName(QStringLiteral("valeur_") + l.libelle);
    d->setFont(ui::police(1.0, l.fort ? QFont::Bold : QFont::Medium));
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d->setWordWrap(true);
    ui::teinter(d, couleurCredit(l.teinte));
    h->addWidget(g);
    h->addWidget(d, 1);
    return w;
}

// The loan's history: one dense row per movement, most recent first, its
// label over its date on the left, its amount on the right in the colour of
// its direction. A view over the movements, a row's texts made and painted
// when it is in sight; as tall as its rows, the page around it scrolls.
class ModeleHistorique : public QAbstractListModel
{
public:
    static constexpr int kDate = Qt::UserRole + 1, kMontant = Qt::UserRole + 2, kSortie = Qt::UserRole + 3;

    ModeleHistorique(
        sc::Historique lignes, DonneesOrg donnees, std::shared_ptr<const credits::ParCredit> parCredit, QObject *parent)
        : QAbstractListModel(parent), m_lignes(std::move(lignes)), m_donnees(std::move(donnees)),
          m_parCredit(std::move(parCredit))
    {}
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_lignes.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || i.row() >= m_lignes.size())
            return {};
        const sc::LigneHistorique &l = ligne(i.row());
        switch (role) {
        case Qt::DisplayRole: return l.libelle;
        case Qt::AccessibleTextRole:
            return l.libelle + QStringLiteral(", ") + l.date + QStringLiteral(", ") + l.montant;
        case kDate: return l.date;
        case kMontant: return l.montant;
        case kSortie: return l.sortie;
        default: return {};
        }
    }

private:
    const sc::LigneHistorique &ligne(int rang) const
    {
        if (rang != m_rang) {
            m_ligne = m_lignes[rang];
            m_rang = rang;
        }
        return m_ligne;
    }

    sc::Historique m_lignes;
    // The rows m_lignes reads: the bundle's, through its grouping by loan.
    DonneesOrg m_donnees;
    std::shared_ptr<const credits::ParCredit> m_parCredit;
    mutable int m_rang = -1;
    mutable sc::LigneHistorique m_ligne;
};

class DelegueHistorique : public QStyledItemDelegate
{
public:
    DelegueHistorique(QFont titre, QFont date, QFont montant, QObject *parent)
        : QStyledItemDelegate(parent), m_titre(std::move(titre)), m_date(std::move(date)), m_montant(std::move(montant))
    {}
    int hauteur() const
    {
        return 2 * kMargeHistorique + QFontMetrics(m_titre).height() + QFontMetrics(m_date).height();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(100, hauteur()); }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect.adjusted(0, kMargeHistorique, 0, -kMargeHistorique);
        const QFontMetrics mt(m_titre), md(m_date), mm(m_montant);
        const QString montant = index.data(ModeleHistorique::kMontant).toString();
        const int largeurMontant = mm.horizontalAdvance(montant);
        const int largeurTextes = std::max(0, r.width() - largeurMontant - 12);
        p->save();
        p->setFont(m_titre);
        p->setPen(theme::texte());
        p->drawText(QRect(r.left(), r.top(), largeurTextes, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
            mt.elidedText(index.data().toString(), Qt::ElideRight, largeurTextes));
        p->setFont(m_date);
        p->setPen(theme::gris());
        p->drawText(QRect(r.left(), r.top() + mt.height(), largeurTextes, md.height()),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(ModeleHistorique::kDate).toString());
        p->setFont(m_montant);
        p->setPen(index.data(ModeleHistorique::kSortie).toBool() ? theme::bord() : theme::em());
        p->drawText(QRect(r.right() + 1 - largeurMontant, r.top(), largeurMontant, r.height()),
            Qt::AlignRight | Qt::AlignVCenter, montant);
        p->restore();
    }

private:
    static constexpr int kMargeHistorique = 3;
    QFont m_titre, m_date, m_montant;
};

QListView *listeHistorique(sc::Historique lignes, const DonneesOrg &donnees,
    std::shared_ptr<const credits::ParCredit> parCredit, QWidget *parent)
{
    auto *vue = new QListView(parent);
    vue->setObjectName(QStringLiteral("historique"));
    vue->setAccessibleName(QStringLiteral("Historique"));
    auto *modele = new ModeleHistorique(std::move(lignes), donnees, std::move(parCredit), vue);
    auto *delegue = new DelegueHistorique(ui::police(), ui::police(0.86), ui::police(1.0, QFont::Medium), vue);
    vue->setModel(modele);
    vue->setItemDelegate(delegue);
    vue->setUniformItemSizes(true);
    vue->setFrameShape(QFrame::NoFrame);
    vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue->setSelectionMode(QAbstractItemView::NoSelection);
    vue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vue->setFocusPolicy(Qt::NoFocus);
    vue->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    vue->setFixedHeight(delegue->hauteur() * modele->rowCount());
    return vue;
}

// What remains, the instalment due and the payoff, above the amount field.
void enteteRemboursement(const remboursement::Vue &v0, ui::DialogueSaisie *dlg)
{
    QVBoxLayout *c = dlg->corps();
    auto *reste = new QLabel(v0.reste, dlg);
    reste->setFont(ui::police(1.0, QFont::DemiBold));
    c->addWidget(reste);
    if (v0.aPayer)
        c->addWidget(ui::texte(ui::Role::PetiteNote, *v0.aPayer, dlg));
    if (v0.pourSolder) {
        auto *l = ui::texte(ui::Role::PetiteNote, *v0.pourSolder, dlg, theme::em());
        l->setObjectName(QStringLiteral("pourSolder"));
        c->addWidget(l);
    }
}

// Under the amount: with a schedule, chips that fill in the instalment due or
// the payoff; without one, the choice of what the money pays first.
QWidget *pucesRemboursement(remboursement::Saisie &s, QLineEdit *champ, ui::DialogueSaisie *dlg)
{
    auto *puces = new QWidget(dlg);
    auto *flux = new ui::Flux(puces, 6);
    if (s.avecEcheancier()) {
        for (const auto &[nom, texte] :
            {std::pair{"echeanceDue", "Échéance due"}, std::pair{"toutSolder", "Tout solder"}}) {
            auto *p = new ui::Puce(QString::fromUtf8(texte), ui::Puce::Choix, puces);
            p->setObjectName(QString::fromUtf8(nom));
            p->setCheckable(false);
            flux->addWidget(p);
            const bool tout = std::string_view(nom) == "toutSolder";
            QObject::connect(p, &QPushButton::clicked, dlg, [champ, &s, tout]() {
                champ->setText(remboursement::saisie(
                    tout ? remboursement::soldeAnticipe(s.etat) : s.etat.exigible->total(), s.etat.decimales));
            });
        }
    } else {
        auto *groupe = new QButtonGroup(puces);
        for (const auto &[nom, texte, prio] : {std::tuple{"capitalDabord", "Capital d'abord", Priorite::capital},
                 std::tuple{"interetDabord", "Intérêt d'abord", Priorite::interet}}) {
            auto *p = new ui::Puce(QString::fromUtf8(texte), ui::Puce::Choix, puces);
            p->setObjectName(QString::fromUtf8(nom));
            p->setCheckable(true);
            p->setChecked(prio == s.priorite);
            groupe->addButton(p);
            flux->addWidget(p);
            QObject::connect(p, &QPushButton::clicked, dlg, [&s, prio, champ]() {
                s.priorite = prio;
                emit champ->textChanged(champ->text());
            });
        }
    }
    return puces;
}

// The height a block asks at its width: a line that wraps takes its lines'
// height there, more than its minimum of one line.
int hauteurRemboursement(QLayout *l, int largeur)
{
    return std::max(l->totalMinimumSize().height(), l->hasHeightForWidth() ? l->totalHeightForWidth(largeur) : 0);
}

// Under the chips: how the amount splits, what it leaves, in what order it
// pays, and from which box; all follow the amount as it is typed.
void apercuRemboursement(remboursement::Saisie &s, QLineEdit *champ, ui::DialogueSaisie *dlg,
    const remboursement::Vue &v0, const Lignes &siens, const QDateTime &maintenant, const Json &caisses,
    InfoPaiement &paiement)
{
    QVBoxLayout *c = dlg->corps();
    // The split and the result in one block that never shrinks while the
    // dialog is open: a refusal in place of the split's lines leaves their
    // room under it, and the dialog neither jumps nor spreads the room
    // between its lines. It grows, and the dialog with it, when its lines
    // ask more room than it had (the first amount typed on a loan without
    // schedule brings the split): a block held at its first height would
    // leave its lines and the fields above drawn over each other.
    auto *apercu = new QWidget(dlg);
    apercu->setObjectName(QStringLiteral("apercu"));
    auto *la = new QVBoxLayout(apercu);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(c->spacing());
    auto *split = new QLabel(apercu);
    split->setObjectName(QStringLiteral("repartition"));
    split->setWordWrap(true);
    la->addWidget(split);
    auto *resultat = new QLabel(apercu);
    resultat->setObjectName(QStringLiteral("resultat"));
    resultat->setWordWrap(true);
    resultat->setFont(ui::police(1.0, QFont::DemiBold));
    la->addWidget(resultat);
    la->addStretch(1);
    c->addWidget(apercu);
    if (v0.ordre)
        c->addWidget(ui::texte(ui::Role::PetiteNote, *v0.ordre, dlg));
    c->addWidget(new SelecteurPaiement(
        caisses, paiement, false, []() {}, dlg));
    const auto majVue = [&s, champ, apercu, split, resultat, dlg, siens, maintenant]() {
        if (apercu->isVisible())
            apercu->setMinimumHeight(std::max(apercu->minimumHeight(), apercu->height()));
        const remboursement::Vue v = remboursement::vue(s, champ->text(), siens, maintenant);
        split->setText(v.repartition.join(u'\n'));
        split->setVisible(!v.repartition.isEmpty());
        if (v.depassement) {
            resultat->setText(*v.depassement);
            ui::teinter(resultat, theme::bord());
        } else {
            resultat->setText(v.resultat.value_or(QString()));
            ui::teinter(resultat, v.solde ? theme::em() : theme::texte());
        }
        dlg->boutonAction()->setEnabled(v.valider);
        if (!apercu->isVisible())
            return; // shown, the dialog takes the size its lines ask
        apercu->setMinimumHeight(
            std::max(apercu->minimumHeight(), hauteurRemboursement(apercu->layout(), apercu->width())));
        // The dialog's layout keeps the heights the lines had before (its
        // own layout runs later): forgotten and laid out again first, the
        // dialog then asks what its lines ask now.
        apercu->updateGeometry();
        dlg->layout()->activate();
        if (const int h = hauteurRemboursement(dlg->layout(), dlg->width()); h > dlg->height())
            dlg->resize(dlg->width(), h);
    };
    QObject::connect(champ, &QLineEdit::textChanged, dlg, majVue);
    majVue();
}

// One try of the repayment dialog: the movements the amount typed makes,
// or the refusal of the payment, the amount or the role's limits.
struct Essai
{
    Json lignes = Json::array();
    Imputation imp;
    Soldes apres;
    std::optional<QString> refus;
};

Essai essayerRemboursement(const remboursement::Saisie &s, const QString &texte, const InfoPaiement &paiement,
    const DonneesOrg &d, const Lignes &siens, const QDateTime &maintenant, const Json &org)
{
    Essai e;
    e.refus = paiement.erreur();
    const remboursement::MontantLu lu = remboursement::lireMontant(s, texte);
    if (!e.refus)
        e.refus = lu.refus;
    if (e.refus)
        return e;
    e.imp = remboursement::repartir(s, lu.unites);
    const std::optional<QString> fonds = remboursement::fondsDuCredit(s.etat.credit, d.mouvements());
    remboursement::Contexte ctx{json::valeurTexte(org, "id"), Local::utilisateurActuel(), paiement.champs(),
        paiement.details(), credits::aujourdhui()};
    e.lignes = remboursement::lignesPaiement(s, e.imp, fonds, ctx, []() { return horsligne::nouvelId(); });
    e.apres = remboursement::restantApres(s, e.imp, siens, maintenant);
    const QString dev = json::texte(s.etat.credit, "devise_code");
    for (const Json &l : e.lignes)
        if (!e.refus)
            e.refus = equipe::refusLimites(org, dev, json::nombre(l, "montant"));
    return e;
}

} // namespace

CreditDetail::CreditDetail(Json org, QWidget *parent)
    : PageOrg(sansCredit(org), QString(), optionsDetail(), parent), m_creditId(json::valeurTexte(org, "credit_id"))
{
    setObjectName(QStringLiteral("CreditDetail"));
    m_menu = barre()->ajouterAction(
        ui::icone(QStringLiteral("more_vert"), Qt::white), QStringLiteral("Actions du crédit · Alt+M"), [this]() {
            if (!m_etat)
                return;
            QMenu menu(this);
            for (const sc::EntreeMenu &e :
                sc::menu(*m_etat, [this](const QString &a) { return equipe::peut(this->org(), a); }))
                menu.addAction(e.libelle)->setData(e.valeur);
            QAction *a = menu.exec(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
            if (a)
                choisir(a->data().toString());
        });
    m_menu->setObjectName(QStringLiteral("menu"));
    auto *raccourci = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_M), this);
    connect(raccourci, &QShortcut::activated, m_menu, &QToolButton::click);
}

QStringList CreditDetail::entreesMenu() const
{
    QStringList r;
    if (m_etat)
        for (const sc::EntreeMenu &e : sc::menu(*m_etat, [this](const QString &a) { return equipe::peut(org(), a); }))
            r << e.valeur;
    return r;
}

void CreditDetail::afficher(const DonneesOrg &d)
{
    m_etat.reset();
    m_bouton = nullptr;
    const Json &cr = d.credits();
    // The loan's own movements, from the bundle's grouping by loan (made
    // once for every page over the bundle), for its state and its history.
    Lignes siens;
    for (qsizetype i = 0; cr.is_array() && i < qsizetype(cr.size()); ++i)
        if (json::valeurTexte(cr[size_t(i)], "id") == m_creditId) {
            const std::shared_ptr<const Json> c = d.credit(i);
            const QString dev = json::texte(*c, "devise_code");
            m_parCredit = credits::parCreditDe(d);
            siens = credits::mouvementsDe(*m_parCredit, *c);
            m_etat = credits::etatCredit(
                c, siens, devisesChargees() ? devises().decimalesDe(dev) : 2, Horloge::maintenant());
        }
    if (!m_etat) {
        afficherIntrouvable();
        return;
    }
    const EtatCredit &e = *m_etat;
    const Json *m = d.membre(json::valeurTexte(e.credit, "membre_id"));
    m_membre = m ? *m : Json{{"nom_complet", "Membre"}};
    barre()->definirTitre(json::texte(m_membre, "nom_complet"));

    // A repayment the server refused is not in the figures below: said
    // first, naming the gesture, the member and the amount.
    montrerRefusees("credit_id", m_creditId);
    if (const std::optional<QString> b = sc::banniere(e))
        banniereRetard(*b);
    if (const std::optional<QString> a = sc::avertissementEcheancier(e))
        avertissement(*a);
    auto *cadre = new ui::Colonnes(900, contenu());
    corps()->addWidget(cadre);
    auto *gauche = new QWidget(cadre);
    auto *g = new QVBoxLayout(gauche);
    g->setContentsMargins(0, 0, 0, 0);
    auto *droite = new QWidget(cadre);
    auto *dr = new QVBoxLayout(droite);
    dr->setContentsMargins(0, 0, 0, 0);
    cadre->ajouter(gauche);
    cadre->ajouter(droite);
    colonneConditions(e, gauche, g);
    colonneHistorique(e, siens, droite, dr);
    boutonRembourser(e);
}

void CreditDetail::afficherIntrouvable()
{
    barre()->definirTitre(QString());
    auto *l = ui::texte(ui::Role::Corps, QStringLiteral("Crédit introuvable."), contenu(), theme::gris());
    l->setObjectName(QStringLiteral("introuvable"));
    l->setAlignment(Qt::AlignCenter);
    corps()->addStretch(1);
    corps()->addWidget(l);
    corps()->addStretch(2);
}

void CreditDetail::banniereRetard(const QString &texte)
{
    auto *bandeau = new QLabel(Montant::insecable(texte), contenu());
    bandeau->setObjectName(QStringLiteral("banniere"));
    bandeau->setWordWrap(true);
    bandeau->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                               .arg(theme::bord().name(), theme::blanc().name()));
    corps()->addWidget(bandeau);
}

// Lines of the stored schedule that could not be read: said above the
// terms, in the colour of what needs a look.
void CreditDetail::avertissement(const QString &texte)
{
    auto *bandeau = new QLabel(texte, contenu());
    bandeau->setObjectName(QStringLiteral("avertissementEcheancier"));
    bandeau->setWordWrap(true);
    bandeau->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                               .arg(theme::couleurFondAttention().name(), theme::texte().name()));
    corps()->addWidget(bandeau);
}

// The terms card, the late-payment conditions and what remains to pay.
void CreditDetail::colonneConditions(const EtatCredit &e, QWidget *gauche, QVBoxLayout *g)
{
    auto *carte = new ui::Carte(gauche);
    carte->setObjectName(QStringLiteral("carte"));
    auto *cl = new QVBoxLayout(carte);
    for (const sc::LigneCarte &l : sc::carte(e))
        cl->addWidget(ligneDetail(l, carte));
    g->addWidget(carte);
    auto *cond = ui::texte(ui::Role::PetiteNote, credits::conditionsRetard(e.credit), gauche, theme::gris());
    cond->setObjectName(QStringLiteral("conditions"));
    g->addWidget(cond);
    g->addWidget(ui::texte(ui::Role::Intertitre, QStringLiteral("Reste à payer"), gauche));
    const QList<sc::LigneCarte> reste = sc::reste(e);
    for (int i = 0; i < reste.size(); ++i) {
        if (i == reste.size() - 1) {
            auto *sep = new QFrame(gauche);
            sep->setFrameShape(QFrame::HLine);
            g->addWidget(sep);
        }
        g->addWidget(ligneDetail(reste[i], gauche));
    }
    g->addStretch(1);
}

// The schedule table, when there is one, and the loan's movements.
void CreditDetail::colonneHistorique(const EtatCredit &e, Lignes siens, QWidget *droite, QVBoxLayout *dr)
{
    if (e.echeancier) {
        auto *titre = ui::texte(ui::Role::Intertitre, sc::titreEcheancier(e), droite);
        titre->setObjectName(QStringLiteral("titreEcheancier"));
        dr->addWidget(titre);
        dr->addWidget(new TableauEcheances(e, droite));
    }
    dr->addWidget(ui::texte(ui::Role::Intertitre, QStringLiteral("Historique"), droite));
    sc::Historique h(e, siens, [](const QString &t) { return journal::libelleType(t); });
    if (h.size() == 0)
        dr->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucun mouvement."), droite));
    else
        dr->addWidget(listeHistorique(std::move(h), donnees(), m_parCredit, droite));
    dr->addStretch(1);
}

void CreditDetail::boutonRembourser(const EtatCredit &e)
{
    const bool solde = e.solde();
    m_bouton = new ui::BoutonPlein(
        solde ? QStringLiteral("Crédit soldé") : QStringLiteral("Enregistrer un remboursement"), contenu());
    m_bouton->setObjectName(QStringLiteral("rembourser"));
    m_bouton->setIcon(ui::icone(QStringLiteral("payments"), ui::encreSurOr(), 20));
    m_bouton->setEnabled(!solde);
    connect(m_bouton, &QPushButton::clicked, this, [this]() { rembourser(false); });
    corps()->addWidget(m_bouton, 0, Qt::AlignLeft);
}

QCoro::Task<> CreditDetail::choisir(QString valeur)
{
    if (!m_etat)
        co_return;
    QPointer<CreditDetail> garde(this);
    const EtatCredit e = *m_etat;
    if (valeur == u"contrat") {
        const DocNuvra doc = echeancier_ui::contratPret(donnees().cfg(), e.credit, e.decimales, m_membre, org());
        auto t = recu::partagerDoc(this, doc);
        co_await std::move(t);
    } else if (valeur == u"anticipe") {
        auto t = rembourser(true);
        co_await std::move(t);
    } else if (valeur == u"modifier") {
        if (!equipe::verifierDroit(this, org(), QStringLiteral("credit")))
            co_return;
        ui::Navigateur *nav = ui::Navigateur::de(this);
        if (!nav)
            co_return;
        auto t = nav->pousser(new ModifierEcheancierPage(org(), e.credit.valeur(), e.decimales));
        const QVariant r = co_await std::move(t);
        if (garde && r.toBool())
            recharger();
    } else if (valeur == u"renouveler") {
        auto t = renouveler(this, org(), e);
        const bool fait = co_await std::move(t);
        if (garde && fait)
            recharger();
    } else if (valeur == u"versions") {
        if (ui::Navigateur *nav = ui::Navigateur::de(this))
            nav->empiler(new VersionsEcheancierPage(org(), e.credit.valeur(), e.decimales));
    }
}

QCoro::Task<> CreditDetail::rembourser(bool anticipe)
{
    if (!m_etat || !equipe::verifierDroit(this, org(), QStringLiteral("remboursement")))
        co_return;
    QPointer<CreditDetail> garde(this);
    const DonneesOrg d = donnees();
    remboursement::Saisie s{*m_etat, anticipe};
    const std::shared_ptr<const credits::ParCredit> parCredit = credits::parCreditDe(d);
    const Lignes siens = credits::mouvementsDe(*parCredit, s.etat.credit);
    InfoPaiement paiement = InfoPaiement::especes();
    const QDateTime maintenant = Horloge::maintenant();

    auto *dlg = new ui::DialogueSaisie(this,
        anticipe ? QStringLiteral("Remboursement anticipé") : QStringLiteral("Remboursement"), QString(),
        QStringLiteral("Valider"));
    dlg->setObjectName(QStringLiteral("dialogueRemboursement"));
    m_dialogue = dlg;
    const remboursement::Vue v0 = remboursement::vue(s, QString(), siens, maintenant);
    enteteRemboursement(v0, dlg);
    // sans borne : un montant, lu avant d'enregistrer
    auto *champ = dlg->ajouterChamp(v0.libelleMontant);
    champ->setObjectName(QStringLiteral("montant"));
    champ->setText(remboursement::saisieInitiale(s));
    dlg->corps()->addWidget(pucesRemboursement(s, champ, dlg));
    apercuRemboursement(s, champ, dlg, v0, siens, maintenant, paiements::caissesOrg(d.caisses()), paiement);
    champ->setFocus();
    // The gesture hands back what it queued: the receipt is made of it, never
    // of the dialog's fields once closed.
    QPointer<CreditDetail> page(this);
    auto geste = ui::tenirOuvert(dlg, [page, &s, champ, &paiement, &d, &siens, maintenant]() {
        return enregistrerRemboursement(page, s, champ->text(), paiement, d, siens, maintenant);
    });
    const std::optional<Rembourse> fait = co_await std::move(geste);
    if (!garde || !fait || fait->lignes.empty() || !isVisible())
        co_return;
    auto envoi = envoyerRecu(s, fait->lignes, fait->imp, fait->apres, paiement);
    co_await std::move(envoi);
}

QCoro::Task<ui::IssueGeste<CreditDetail::Rembourse>> CreditDetail::enregistrerRemboursement(QPointer<CreditDetail> page,
    remboursement::Saisie s, QString texte, InfoPaiement paiement, DonneesOrg d, Lignes siens, QDateTime maintenant)
{
    if (!page)
        co_return ui::RefusGeste{};
    // A refusal (the payment, the amount, the role's limits, a closed
    // period, a reference the server would refuse) is said in the dialog
    // with the amount typed, and no receipt exists for money the books do
    // not hold. The repayment has no day to choose: dated today.
    Essai essai = essayerRemboursement(s, texte, paiement, d, siens, maintenant, page->org());
    if (essai.refus)
        co_return ui::RefusGeste{periode_locale::sansDate(*essai.refus)};
    Rembourse fait{std::move(essai.lignes), essai.imp, essai.apres};
    if (fait.lignes.empty())
        co_return fait;
    const QString org = page->orgId();
    // The proof ahead of the repayment, both in one write.
    const Json *membre = d.membre(json::valeurTexte(s.etat.credit, "membre_id"));
    Json ops = paiement.avecPreuve(org,
        operations::avecMembre(operations::remboursement(org, page->m_creditId, fait.lignes, fait.apres.total() == 0),
            membre ? json::texte(*membre, "nom_complet") : QString()));
    auto envoi = page->empilerOuRefus(std::move(ops));
    if (const std::optional<QString> refus = co_await std::move(envoi))
        co_return ui::RefusGeste{periode_locale::sansDate(*refus)};
    co_return fait;
}

// Queued: the repayment stands; a receipt that cannot be made is said as
// such. The caller's locals stay in its frame while this is awaited.
QCoro::Task<> CreditDetail::envoyerRecu(const remboursement::Saisie &s, const Json &lignes, const Imputation &imp,
    const Soldes &apres, const InfoPaiement &paiement)
{
    std::function<QCoro::Task<>()> preparer = [&]() -> QCoro::Task<> {
        const std::optional<QString> moyen =
            paiement.externe() ? std::optional<QString>(paiement.libelle()) : std::nullopt;
        const DocNuvra doc =
            recu::recu(remboursement::recuRemboursement(s, this->org(), m_membre, lignes, imp, apres, moyen));
        auto t = recu::partagerDoc(this, doc, QStringLiteral("Remboursement enregistré."));
        co_await std::move(t);
    };
    auto envoi = pages::agir(this, std::move(preparer),
        QStringLiteral("Remboursement enregistré, mais le reçu n'a pas pu être préparé : %1"));
    co_await std::move(envoi);
}

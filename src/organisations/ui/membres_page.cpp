#include "organisations/ui/membres_page.h"

#include "base/notifie.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "organisations/liste_membres.h"
#include "organisations/ui/ajout_membres_ui.h"
#include "organisations/ui/lien_adhesion_page.h"
#include "pages/registre.h"
#include "organisations/ui/tableau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// What every cell of one filling of the list draws from.
struct LignesMembres
{
    QList<liste_membres::Ligne> lignes;
    QIcon grave, attention;
    QBrush em, gris;
    QFont moyenne;
};

namespace {

// Cells built at once: more lines than any screen shows; the others follow
// a batch per turn of the event loop, or as soon as they are scrolled to.
constexpr int kLignesDabord = 300;
constexpr int kLignesParTour = 1000;

enum ColonneMembresPage { ColNumero, ColNom, ColTelephone, ColParts, ColEpargne, ColEtat, NbColonnesMembres };

PageOrg::Options optionsMembresPage()
{
    PageOrg::Options o;
    o.largeurMax = 1200;
    // The page follows the store's changes itself: not while covered.
    o.suivreSynchro = false;
    return o;
}

// One cell of the list, read from its line when drawn: a list of thousands
// of members fills at once, without a copy of each text, colour and font
// per cell (the table asks only the lines it shows).
class Cellule : public QTableWidgetItem
{
public:
    Cellule(std::shared_ptr<const LignesMembres> contenu, int ligne, ColonneMembresPage colonne)
        : QTableWidgetItem(UserType), m_contenu(std::move(contenu)), m_ligne(ligne), m_colonne(colonne)
    {}

    QVariant data(int role) const override
    {
        const liste_membres::Ligne &l = m_contenu->lignes[m_ligne];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return texte(l);
        case Qt::TextAlignmentRole:
            return int(m_colonne == ColNumero || m_colonne == ColParts || m_colonne == ColEpargne
                    ? Qt::AlignRight | Qt::AlignVCenter
                    : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DecorationRole:
            if (m_colonne == ColNom && l.pastille == liste_membres::Pastille::Grave)
                return m_contenu->grave;
            if (m_colonne == ColNom && l.pastille == liste_membres::Pastille::Attention)
                return m_contenu->attention;
            break;
        case Qt::ToolTipRole:
            if (m_colonne == ColNom && !l.alertes.isEmpty())
                return l.alertes;
            break;
        case Qt::ForegroundRole:
            if (m_colonne == ColEpargne)
                return m_contenu->em;
            if (m_colonne == ColEtat)
                return m_contenu->gris;
            break;
        case Qt::FontRole:
            if (m_colonne == ColEpargne)
                return m_contenu->moyenne;
            break;
        case Qt::UserRole:
            if (m_colonne == ColNumero)
                return l.id;
            break;
        default: break;
        }
        return QTableWidgetItem::data(role);
    }

private:
    QString texte(const liste_membres::Ligne &l) const
    {
        switch (m_colonne) {
        case ColNumero: return l.numero;
        case ColNom: return l.nom;
        case ColTelephone: return l.telephone;
        case ColParts: return l.parts;
        case ColEpargne: return l.epargne;
        case ColEtat: return l.enAttente ? QStringLiteral("en attente d'envoi") : QString();
        case NbColonnesMembres: break;
        }
        return {};
    }

    std::shared_ptr<const LignesMembres> m_contenu;
    int m_ligne;
    ColonneMembresPage m_colonne;
};

QString cheminLocal(const QMimeData *m)
{
    if (!m || !m->hasUrls() || m->urls().size() != 1 || !m->urls().first().isLocalFile())
        return {};
    return m->urls().first().toLocalFile();
}

} // namespace

MembresPage::MembresPage(Json org, QWidget *parent)
    : PageOrg(org, liste_membres::titre(org, Json::object()), optionsMembresPage(), parent)
{
    setObjectName(QStringLiteral("membresPage"));
    setAcceptDrops(true);
    remplirHauteur();
    // The join requests waiting: counted once here and again on coming back
    // from the join link page, not at each reload of the list.
    auto *bandeau = new QWidget(this);
    auto *marges = new QVBoxLayout(bandeau);
    marges->setContentsMargins(16, 12, 16, 0);
    auto *demandes = new DemandesAdhesionCarte(org, bandeau);
    marges->addWidget(demandes);
    bandeau->hide();
    connect(demandes, &DemandesAdhesionCarte::compteChange, bandeau, [bandeau](int n) { bandeau->setVisible(n > 0); });
    ajouterBandeau(bandeau);
    auto *nouveau = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    connect(nouveau, &QShortcut::activated, this, [this] { ajouter(); });
    // A text field keeps its own Ctrl+V (it takes the shortcut first).
    auto *coller = new QShortcut(QKeySequence::Paste, this);
    connect(coller, &QShortcut::activated, this, [this] { collerListe(QApplication::clipboard()->text()); });
    // Covered by another page (the review queueing thousands of members in
    // batches), a change only marks the list for a reload when it shows again.
    connect(&Local::synchro(), &Notifieur::change, this, [this]() {
        if (!estCharge())
            return;
        if (isVisible())
            recharger();
        else
            m_differe = true;
    });
    // A reload during typing gives the focus back to the new search field.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *nouveau) {
        if (nouveau)
            m_focusRecherche = nouveau == m_champ;
    });
}

void MembresPage::afficher(const DonneesOrg &d)
{
    // Covered by the review page while it queues thousands of members, the
    // list would be rebuilt after each batch for nobody to see.
    m_differe = !isVisible();
    if (m_differe)
        return;
    corps()->setAlignment(Qt::Alignment());
    barre()->definirTitre(liste_membres::titre(org(), d.cles()));
    const bool avaitFocus = m_focusRecherche;

    const qint64 actifs = liste_membres::nombreActifs(d.membres());
    if (liste_membres::rechercheVisible(actifs)) {
        // sans borne : une recherche, jamais enregistrée
        m_champ = ui::champSaisie(QStringLiteral("Chercher un membre (nom ou numéro)"), contenu());
        m_champ->setObjectName(QStringLiteral("recherche"));
        m_champ->setClearButtonEnabled(true);
        m_champ->addAction(ui::icone(QStringLiteral("search"), theme::gris(), 20), QLineEdit::LeadingPosition);
        m_champ->setText(m_recherche);
        connect(m_champ, &QLineEdit::textChanged, this, [this](const QString &t) {
            m_recherche = t;
            remplir();
        });
        corps()->addWidget(m_champ);
        if (avaitFocus)
            m_champ->setFocus();
    }
    if (actifs == 0) {
        auto *vide =
            new QLabel(QStringLiteral("Aucun membre. Touche « Ajouter » : un à un, depuis tes contacts, un fichier "
                                      "Gmail ou un lien d'adhésion."),
                contenu());
        vide->setObjectName(QStringLiteral("aucunMembre"));
        vide->setWordWrap(true);
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(32);
        corps()->addWidget(vide);
        corps()->addStretch(1);
    } else {
        m_table = ui_membres::nouvelleTable(contenu(), QStringLiteral("tableMembres"),
            {QStringLiteral("N°"), QStringLiteral("Noms complets"), QStringLiteral("Téléphone"),
                QStringLiteral("Parts"), QStringLiteral("Épargne"), QStringLiteral("État")});
        auto *entete = m_table->horizontalHeader();
        entete->setSectionResizeMode(QHeaderView::Interactive);
        entete->resizeSection(ColNumero, 64);
        entete->setSectionResizeMode(ColNom, QHeaderView::Stretch);
        entete->resizeSection(ColTelephone, 170);
        entete->resizeSection(ColParts, 100);
        entete->resizeSection(ColEpargne, 150);
        entete->resizeSection(ColEtat, 170);
        m_table->setColumnHidden(ColParts, !liste_membres::avecParts(d));
        m_table->setColumnHidden(ColEpargne, !liste_membres::avecEpargne(d));
        // A double click, or Enter on the selected line, opens the member.
        connect(m_table, &QTableWidget::activated, this, [this](const QModelIndex &i) {
            if (QTableWidgetItem *it = m_table->item(i.row(), ColNumero))
                ouvrir(it->data(Qt::UserRole).toString());
        });
        // A line scrolled to before its turn is built at once.
        connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!m_table)
                return;
            const int derniere = m_table->rowAt(m_table->viewport()->height() - 1);
            construire(derniere < 0 ? m_table->rowCount() : derniere + kLignesDabord);
        });
        corps()->addWidget(m_table, 1);
        // Room at the end so that the floating button never hides the last line.
        corps()->addSpacing(72);
        remplir();
    }

    if (!m_bouton && equipe::peut(org(), QStringLiteral("membres"))) {
        m_bouton = new ui::BoutonFlottant(QStringLiteral("Ajouter"), this, QStringLiteral("person_add"));
        m_bouton->setObjectName(QStringLiteral("ajouterMembres"));
        m_bouton->setToolTip(QStringLiteral("Ajouter des membres (Ctrl+N)"));
        connect(m_bouton, &QPushButton::clicked, this, [this] { ajouter(); });
        m_bouton->show();
        m_bouton->raise();
    }
}

void MembresPage::remplir()
{
    if (!m_table)
        return;
    auto contenu = std::make_shared<LignesMembres>();
    contenu->lignes = liste_membres::lignes(donnees(), m_recherche);
    contenu->grave = ui::icone(QStringLiteral("error"), theme::bord(), 18);
    contenu->attention = ui::icone(QStringLiteral("warning"), theme::couleurAttention(), 18);
    contenu->em = QBrush(theme::pal.em);
    contenu->gris = QBrush(theme::pal.gris);
    contenu->moyenne.setWeight(QFont::Medium);
    m_lignes = std::move(contenu);
    m_construites = 0;
    ++m_remplissage;
    m_table->setUpdatesEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(int(m_lignes->lignes.size()));
    construire(kLignesDabord);
    m_table->setUpdatesEnabled(true);
    poursuivre();
}

void MembresPage::construire(int jusqua)
{
    if (!m_table || !m_lignes)
        return;
    const int n = std::min(jusqua, int(m_lignes->lignes.size()));
    if (n <= m_construites)
        return;
    // The view is not told of each cell put in: it draws the lines it shows
    // when it paints.
    {
        const QSignalBlocker silence(m_table->model());
        for (int r = m_construites; r < n; ++r)
            for (int c = 0; c < NbColonnesMembres; ++c)
                m_table->setItem(r, c, new Cellule(m_lignes, r, ColonneMembresPage(c)));
    }
    m_construites = n;
    m_table->viewport()->update();
}

void MembresPage::poursuivre()
{
    if (!m_lignes || m_construites >= int(m_lignes->lignes.size()))
        return;
    QTimer::singleShot(0, this, [this, remplissage = m_remplissage] {
        // A new filling, or a body built anew (its table gone), takes over.
        if (remplissage != m_remplissage || !m_table)
            return;
        construire(m_construites + kLignesParTour);
        poursuivre();
    });
}

bool MembresPage::peutAjouter()
{
    return estCharge() && !m_enCours && equipe::verifierDroit(this, org(), QStringLiteral("membres"));
}

QCoro::Task<> MembresPage::ajouter()
{
    return ajouterPar(Voie::Choix, QString());
}

QCoro::Task<> MembresPage::ajouterFichier(QString chemin)
{
    return ajouterPar(Voie::Fichier, std::move(chemin));
}

QCoro::Task<> MembresPage::collerListe(QString texte)
{
    return ajouterPar(Voie::Liste, std::move(texte));
}

QCoro::Task<> MembresPage::ajouterPar(Voie voie, QString valeur)
{
    if (!peutAjouter())
        co_return;
    m_enCours = true;
    const int retours = m_retours;
    QPointer<MembresPage> garde(this);
    if (voie == Voie::Choix) {
        auto t = ajout_membres::ajouterDesMembres(this, org(), donnees());
        co_await std::move(t);
    } else {
        // A dropped file or a paste skips the choice sheet, not the capacity check.
        auto place = ajout_membres::placeDisponible(this, org(), donnees());
        if (co_await std::move(place) && garde) {
            auto t = voie == Voie::Fichier ? ajout_membres::depuisChemin(this, org(), donnees(), valeur)
                                           : ajout_membres::_depuisListe(this, org(), donnees(), valeur);
            co_await std::move(t);
        }
    }
    if (!garde)
        co_return;
    m_enCours = false;
    // Shown again after a page of the flow, the list has already reloaded.
    if (m_retours == retours)
        recharger();
}

QCoro::Task<> MembresPage::ouvrir(QString membreId)
{
    ui::Navigateur *nav = ui::Navigateur::de(this);
    if (!nav || membreId.isEmpty())
        co_return;
    QPointer<MembresPage> garde(this);
    // The member's page takes the organisation row with the member's id
    // under "membre_id".
    Json cible = org();
    cible["membre_id"] = u8(membreId);
    auto t = nav->pousser(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche du membre")));
    co_await std::move(t);
    if (garde)
        recharger();
}

void MembresPage::showEvent(QShowEvent *e)
{
    PageOrg::showEvent(e);
    if (m_differe && estCharge()) {
        m_differe = false;
        ++m_retours;
        recharger();
    }
}

void MembresPage::dragEnterEvent(QDragEnterEvent *e)
{
    if (!cheminLocal(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void MembresPage::dropEvent(QDropEvent *e)
{
    const QString chemin = cheminLocal(e->mimeData());
    if (chemin.isEmpty())
        return;
    e->acceptProposedAction();
    ajouterFichier(chemin);
}

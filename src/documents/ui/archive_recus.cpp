#include "documents/ui/archive_recus.h"

#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "base/theme.h"
#include "pages/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Colonne { Badge, Titre, Membre, Date, Envoi, NbColonnes };

// The round badge of a row: a read letter when sent, a closed one in
// burgundy on the alert background when not.
QIcon badge(bool envoye)
{
    const int d = 32;
    QPixmap pm = ui::toile(d, d);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(envoye ? theme::couleurDoux() : theme::couleurFondAlerte());
    p.drawEllipse(QRectF(0, 0, d, d));
    const QIcon i = ui::icone(envoye ? ui::Icone::CourrielLu : ui::Icone::Courriel, envoye ? theme::em() : theme::bord(), 18);
    i.paint(&p, QRect(7, 7, 18, 18));
    p.end();
    return QIcon(pm);
}

QWidget *centre(QWidget *w, QWidget *parent)
{
    auto *hote = new QWidget(parent);
    auto *l = new QVBoxLayout(hote);
    l->addStretch(1);
    l->addWidget(w, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return hote;
}

} // namespace

ArchiveRecusPage::ArchiveRecusPage(Json org, QWidget *parent) : ui::Page(parent), m_org(std::move(org))
{
    setObjectName(QStringLiteral("archiveRecus"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *barre = new ui::BarreApp(QStringLiteral("Archive des reçus"), this);
    barre->ajouterActualisation([this] { recharger(); });
    colonne->addWidget(barre);

    m_etats = new QStackedWidget(this);
    auto *progression = new QProgressBar;
    progression->setRange(0, 0);
    progression->setTextVisible(false);
    progression->setFixedWidth(160);
    m_etats->addWidget(centre(progression, m_etats));
    m_echec = new QLabel;
    m_echec->setObjectName(QStringLiteral("echec"));
    m_echec->setWordWrap(true);
    m_echec->setAlignment(Qt::AlignCenter);
    m_echec->setMaximumWidth(520);
    ui::teinter(m_echec, theme::gris());
    m_etats->addWidget(centre(m_echec, m_etats));

    // The list, at a readable width in the middle of a wide window.
    auto *page = new QWidget(m_etats);
    auto *rangee = new QHBoxLayout(page);
    rangee->setContentsMargins(24, 16, 24, 16);
    auto *corps = new QWidget(page);
    corps->setMaximumWidth(1100);
    rangee->addWidget(corps, 1);
    auto *vertical = new QVBoxLayout(corps);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(12);

    m_recherche = new QLineEdit(corps);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Chercher un membre ou un reçu"));
    m_recherche->setAccessibleName(m_recherche->placeholderText());
    m_recherche->setClearButtonEnabled(true);
    m_recherche->addAction(ui::icone(ui::Icone::Recherche, theme::gris(), 18), QLineEdit::LeadingPosition);
    connect(m_recherche, &QLineEdit::textChanged, this, [this] { afficher(); });
    vertical->addWidget(m_recherche);

    auto *puces = new QHBoxLayout;
    puces->setSpacing(8);
    m_tous = new ui::Puce(QString(), ui::Puce::Choix, corps);
    m_tous->setObjectName(QStringLiteral("puceTous"));
    m_nonEnvoyes = new ui::Puce(QString(), ui::Puce::Choix, corps);
    m_nonEnvoyes->setObjectName(QStringLiteral("puceNonEnvoyes"));
    auto *groupe = new QButtonGroup(this);
    groupe->addButton(m_tous);
    groupe->addButton(m_nonEnvoyes);
    m_tous->setChecked(true);
    connect(m_tous, &QPushButton::clicked, this, [this] { m_nonEnvoyesSeuls = false; afficher(); });
    connect(m_nonEnvoyes, &QPushButton::clicked, this, [this] { m_nonEnvoyesSeuls = true; afficher(); });
    puces->addWidget(m_tous);
    puces->addWidget(m_nonEnvoyes);
    puces->addStretch(1);
    vertical->addLayout(puces);

    m_liste = new QStackedWidget(corps);
    m_table = new QTableWidget(0, NbColonnes, m_liste);
    m_table->setObjectName(QStringLiteral("tableRecus"));
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("Reçu"), QStringLiteral("Membre"), QStringLiteral("Date"),
                                        QStringLiteral("Envoi")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setIconSize(QSize(32, 32));
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->setToolTip(QStringLiteral("Entrée ou double-clic : partager à nouveau"));
    QHeaderView *entete = m_table->horizontalHeader();
    entete->setSectionResizeMode(Badge, QHeaderView::Fixed);
    m_table->setColumnWidth(Badge, 48);
    entete->setSectionResizeMode(Titre, QHeaderView::Stretch);
    entete->setSectionResizeMode(Membre, QHeaderView::Stretch);
    entete->setSectionResizeMode(Date, QHeaderView::ResizeToContents);
    entete->setSectionResizeMode(Envoi, QHeaderView::ResizeToContents);
    QPointer<ArchiveRecusPage> moi(this);
    connect(m_table, &QTableWidget::cellActivated, this, [moi](int r, int) {
        if (moi)
            moi->rouvrir(r);
    });
    m_liste->addWidget(m_table);
    m_vide = new QLabel(QStringLiteral("Aucun reçu à afficher."), m_liste);
    m_vide->setObjectName(QStringLiteral("vide"));
    m_vide->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_vide->setContentsMargins(0, 32, 0, 0);
    ui::teinter(m_vide, theme::gris());
    m_liste->addWidget(m_vide);
    vertical->addWidget(m_liste, 1);

    m_etats->addWidget(page);
    colonne->addWidget(m_etats, 1);
    setTabOrder(m_recherche, m_tous);
    setTabOrder(m_tous, m_nonEnvoyes);
    setTabOrder(m_nonEnvoyes, m_table);

    recharger();
}

void ArchiveRecusPage::recharger()
{
    charger();
}

QCoro::Task<> ArchiveRecusPage::charger()
{
    QPointer<ArchiveRecusPage> garde(this);
    // The last content stays while a reload runs.
    if (m_donnees.is_null())
        m_etats->setCurrentIndex(0);
    Json donnees;
    std::exception_ptr erreur;
    try {
        // The receipts and members only: the shared bundle's keys, without
        // a copy of its movements.
        auto lecture = Local::orgDonneesPartagees(json::texte(m_org, "id"));
        const auto bundle = co_await std::move(lecture);
        donnees = bundle->carte();
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!garde)
        co_return;
    if (erreur) {
        m_donnees = Json();
        m_echec->setText(horsligne::lisible(erreur));
        m_etats->setCurrentIndex(1);
        co_return;
    }
    m_donnees = std::move(donnees);
    m_etats->setCurrentIndex(2);
    afficher();
}

void ArchiveRecusPage::afficher()
{
    if (m_donnees.is_null())
        return;
    m_vue = archive_recus::vue(m_donnees, m_nonEnvoyesSeuls, m_recherche->text());
    m_tous->setText(QStringLiteral("Tous (%1)").arg(m_vue.tous));
    m_nonEnvoyes->setText(QStringLiteral("Non envoyés (%1)").arg(m_vue.nonEnvoyes));
    (m_nonEnvoyesSeuls ? m_nonEnvoyes : m_tous)->setChecked(true);
    m_table->setRowCount(int(m_vue.lignes.size()));
    for (int i = 0; i < m_vue.lignes.size(); ++i) {
        const archive_recus::LigneArchive &l = m_vue.lignes[i];
        const QColor sous = l.envoye ? theme::gris() : theme::bord();
        auto cellule = [&](int c, const QString &t, const QColor &couleur) {
            auto *item = new QTableWidgetItem(t);
            item->setForeground(couleur);
            m_table->setItem(i, c, item);
            return item;
        };
        cellule(Badge, QString(), sous)->setIcon(badge(l.envoye));
        cellule(Titre, l.titre, theme::texte())->setFont(ui::police(1.0, QFont::DemiBold));
        cellule(Membre, l.membreTexte, sous);
        cellule(Date, l.date, sous);
        cellule(Envoi, l.envoi, sous);
    }
    m_liste->setCurrentWidget(m_vue.lignes.isEmpty() ? static_cast<QWidget *>(m_vide) : m_table);
}

QCoro::Task<> ArchiveRecusPage::rouvrir(int index)
{
    if (index < 0 || index >= m_vue.lignes.size())
        co_return;
    QPointer<ArchiveRecusPage> garde(this);
    const archive_recus::LigneArchive l = m_vue.lignes[index];
    auto partage = recu::partagerDoc(this, archive_recus::docRouvert(m_org, l.ligne, l.membre));
    co_await std::move(partage);
    if (garde)
        recharger();
}

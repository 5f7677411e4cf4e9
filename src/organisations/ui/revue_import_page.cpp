#include "organisations/ui/revue_import_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "organisations/membreform.h"
#include "organisations/ui/tableau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum ColonneRevueImportPage { Coche, Nom, Telephone, Email, Raison, Crayon, NbColonnes };

} // namespace

RevueImportPage::RevueImportPage(Json org, DonneesOrg donnees, ajout_membres::Lecture lecture, QString source,
                                 bool aCocher, QWidget *parent)
    : ui::PageDefilante(revue_import::titrePage(int(lecture.personnes.size())), parent, 1200), m_org(std::move(org)),
      m_donnees(std::move(donnees)), m_source(std::move(source)),
      m_revue(std::move(lecture.personnes), m_donnees.membres(), aCocher)
{
    setObjectName(QStringLiteral("revueImport"));
    corps()->setAlignment(Qt::Alignment());

    m_bascule = barre()->ajouterAction(QIcon(), QString(), [this] {
        m_revue.basculerTout();
        remplir();
    });
    m_bascule->setObjectName(QStringLiteral("bascule"));

    auto *intro = new QLabel(revue_import::introduction(m_source), contenu());
    intro->setObjectName(QStringLiteral("introduction"));
    intro->setWordWrap(true);
    intro->setFont(ui::police(12.0 / 14.0));
    ui::teinter(intro, theme::pal.gris);
    corps()->addWidget(intro);
    if (const QString t = revue_import::texteEcartees(lecture.ecartees); !t.isEmpty()) {
        auto *ecart = new QLabel(t, contenu());
        ecart->setObjectName(QStringLiteral("ecartees"));
        ecart->setWordWrap(true);
        ui::teinter(ecart, theme::pal.couleurAttention);
        corps()->addWidget(ecart);
    }
    if (m_revue.rechercheVisible()) {
        m_recherche = ui::champSaisie(QStringLiteral("Chercher (nom ou numéro)"), contenu());
        m_recherche->setObjectName(QStringLiteral("recherche"));
        m_recherche->setClearButtonEnabled(true);
        m_recherche->addAction(ui::icone(QStringLiteral("search"), theme::gris(), 20), QLineEdit::LeadingPosition);
        connect(m_recherche, &QLineEdit::textChanged, this, [this] { remplir(); });
        corps()->addWidget(m_recherche);
    }

    m_table = ui_membres::nouvelleTable(contenu(), QStringLiteral("tablePersonnes"),
                                        {QString(), QStringLiteral("Noms complets"), QStringLiteral("Téléphone"),
                                         QStringLiteral("E-mail"), QStringLiteral("Remarque"), QString()});
    auto *entete = m_table->horizontalHeader();
    entete->setSectionResizeMode(Coche, QHeaderView::Fixed);
    entete->resizeSection(Coche, 36);
    entete->setSectionResizeMode(Nom, QHeaderView::Stretch);
    entete->setSectionResizeMode(Telephone, QHeaderView::Interactive);
    entete->resizeSection(Telephone, 150);
    entete->setSectionResizeMode(Email, QHeaderView::Stretch);
    entete->setSectionResizeMode(Raison, QHeaderView::Interactive);
    entete->resizeSection(Raison, 230);
    entete->setSectionResizeMode(Crayon, QHeaderView::Fixed);
    entete->resizeSection(Crayon, 44);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_remplissage || item->column() != Coche)
            return;
        m_revue.cocher(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
        actualiserActions();
    });
    connect(m_table, &QTableWidget::cellClicked, this, [this](int ligne, int colonne) {
        if (colonne == Crayon)
            corriger(m_table->item(ligne, Coche)->data(Qt::UserRole).toInt());
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int ligne, int) {
        corriger(m_table->item(ligne, Coche)->data(Qt::UserRole).toInt());
    });
    corps()->addWidget(m_table, 1);

    m_ajouter = new ui::BoutonPlein(QString(), this);
    m_ajouter->setObjectName(QStringLiteral("ajouter"));
    // Dark on gold in both palettes, as the button's text.
    m_ajouter->setIcon(ui::icone(ui::Icone::Coche, QColor(0x14, 0x21, 0x3D), 20));
    connect(m_ajouter, &QPushButton::clicked, this, [this] { ajouter(); });
    auto *pied = new QWidget(this);
    auto *rangee = new QHBoxLayout(pied);
    rangee->setContentsMargins(16, 8, 16, 12);
    rangee->addStretch(1);
    rangee->addWidget(m_ajouter);
    layout()->addWidget(pied);

    remplir();
    m_table->setFocus();
}

void RevueImportPage::remplir()
{
    m_remplissage = true;
    const QList<int> visibles = m_revue.visibles(m_recherche ? m_recherche->text() : QString());
    m_table->setUpdatesEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(int(visibles.size()));
    // Shared by every line, and each item complete before it goes into the
    // table: a change of an item already in it is told to the view. The view
    // is not told of each item put in either: it draws them all when updates
    // come back on.
    QSignalBlocker silence(m_table->model());
    const QBrush perte(theme::pal.bord);
    const QString corriger = QStringLiteral("Corriger");
    const QIcon crayonIcone = ui::icone(QStringLiteral("edit"), theme::pal.em, 18);
    for (int r = 0; r < visibles.size(); ++r) {
        const int i = visibles[r];
        const auto &p = m_revue.personnes()[i];
        auto *coche = new QTableWidgetItem;
        coche->setData(Qt::UserRole, i);
        Qt::ItemFlags drapeaux = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (m_revue.cochable(i))
            drapeaux |= Qt::ItemIsEnabled;
        coche->setFlags(drapeaux);
        coche->setCheckState(m_revue.coche(i) ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(r, Coche, coche);
        const std::optional<QString> &raison = m_revue.raison(i);
        auto texte = [&](int colonne, const QString &t) {
            auto *it = new QTableWidgetItem(t);
            it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (raison)
                it->setForeground(perte);
            m_table->setItem(r, colonne, it);
        };
        texte(Nom, m_revue.titre(i));
        texte(Telephone, p.telephone);
        texte(Email, p.email);
        texte(Raison, raison.value_or(QString()));
        auto *crayon = new QTableWidgetItem(crayonIcone, QString());
        crayon->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        crayon->setToolTip(corriger);
        crayon->setData(Qt::AccessibleTextRole, corriger);
        m_table->setItem(r, Crayon, crayon);
    }
    silence.unblock();
    m_table->setUpdatesEnabled(true);
    m_remplissage = false;
    actualiserActions();
}

void RevueImportPage::actualiserActions()
{
    barre()->definirTitre(revue_import::titrePage(m_revue.taille()));
    m_ajouter->setText(revue_import::libelleAjouter(m_revue.nombreCoches()));
    m_ajouter->setEnabled(!m_enCours && m_revue.nombreCoches() > 0);
    const bool tout = m_revue.toutCocherPropose();
    m_bascule->setToolTip(m_revue.libelleBascule());
    m_bascule->setIcon(ui::icone(tout ? ui::Icone::Coche : ui::Icone::Effacer, Qt::white));
}

QCoro::Task<> RevueImportPage::corriger(int position)
{
    if (m_enCours || position < 0 || position >= m_revue.taille())
        co_return;
    QPointer<RevueImportPage> garde(this);
    const auto p = m_revue.personnes()[position];
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Corriger"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueCorriger"));
    QLineEdit *nom = d->ajouterChamp(QStringLiteral("Noms complets"));
    nom->setText(p.nomComplet);
    QLineEdit *tel = d->ajouterChamp(QStringLiteral("Téléphone"));
    tel->setText(p.telephone);
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit *email = d->ajouterChamp(QStringLiteral("E-mail"));
    email->setText(p.email);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QPointer<QDialog> gd(d);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    QString n, t, e;
    if (gd) {
        n = nom->text();
        t = tel->text();
        e = email->text();
        gd->deleteLater();
    }
    if (!garde || r != QDialog::Accepted)
        co_return;
    m_revue.corriger(position, n, t, e);
    remplir();
}

QCoro::Task<> RevueImportPage::ajouter()
{
    if (m_enCours)
        co_return;
    const QList<import_membres::PersonneImport> personnes = m_revue.aAjouter();
    if (personnes.isEmpty()) {
        main::msg(this, revue_import::messageAucunCoche());
        co_return;
    }
    if (!equipe::verifierDroit(this, m_org, QStringLiteral("membres")))
        co_return;
    if (const auto m = revue_import::messageCapacite(ajout_membres::placesLibres(m_org, m_donnees.cles()),
                                                     int(personnes.size()))) {
        main::msg(this, *m);
        co_return;
    }
    m_enCours = true;
    actualiserActions();
    QPointer<RevueImportPage> garde(this);
    const QString orgId = json::texte(m_org, "id");
    QList<Json> lots = revue_import::lots(orgId, revue_import::lignes(orgId, personnes));
    int ajoutes = 0;
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const int taille = int(lots[i].size());
        try {
            // Only the last batch waits for the disk, and makes the earlier
            // ones durable with it: one wait instead of one per batch.
            auto t = Local::empilerPlusieurs(std::move(lots[i]), i == lots.size() - 1);
            co_await std::move(t);
        } catch (...) {
            if (garde)
                main::msg(this, revue_import::messageArret(ajoutes, horsligne::lisible(std::current_exception())));
            break;
        }
        ajoutes += taille;
    }
    if (!garde)
        co_return;
    m_enCours = false;
    actualiserActions();
    auto *d = new ui::DialogueSaisie(this, revue_import::titreResume(ajoutes),
                                     revue_import::texteResume(membreform::requisDe(m_donnees.cfg())), QStringLiteral("OK"),
                                     QString());
    d->setObjectName(QStringLiteral("dialogueResume"));
    QPointer<QDialog> gd(d);
    auto attente = ui::attendre(d);
    co_await std::move(attente);
    if (gd)
        gd->deleteLater();
    if (garde)
        fermer(true);
}

void RevueImportPage::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !m_enCours) {
        fermer();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ajouter();
        return;
    }
    if (e->key() == Qt::Key_F2 && m_table->currentRow() >= 0) {
        corriger(m_table->item(m_table->currentRow(), Coche)->data(Qt::UserRole).toInt());
        return;
    }
    ui::PageDefilante::keyPressEvent(e);
}

#include "platform/ui/bureau.h"

#include "base/erreurs.h"
#include "platform/bibliotheque_differee.h"
#include "platform/preferences.h"
#include "platform/traduction_qt.h"
#include "platform/ui/impression_module.h"
#include "platform/ui/dialogues.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTreeView>

namespace impression {

ModuleProgramme<Fonctions> &module()
{
    static ModuleProgramme<Fonctions> m("nuvra_impression", QStringLiteral("d'impression"));
    return m;
}

} // namespace impression

namespace ui {

namespace {

std::unique_ptr<Bureau> &installe()
{
    static std::unique_ptr<Bureau> b;
    return b;
}

// Opens the file dialog and gives the path chosen, or the empty text when it
// was cancelled or went with its parent.
QCoro::Task<QString> cheminDe(QPointer<QFileDialog> d)
{
    auto attente = attendre(d);
    const int r = co_await std::move(attente);
    QString chemin;
    if (d) {
        if (r == QDialog::Accepted && !d->selectedFiles().isEmpty())
            chemin = d->selectedFiles().first();
        d->deleteLater();
    }
    co_return chemin;
}

// The file list of a dialog with its sizes and dates in French: the toolkit
// writes them in the system's language ("5.67 KiB", "17 Dec 2026" on an
// English system), and a folder's type in English ("Folder": its catalog
// lacks that text), while the files' types and the headings follow the
// program. In the model rather than in the drawing: a screen reader reads
// them too.
class ListeFichiersFrancaise : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *fichiers = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1 && !fichiers->isDir(source))
            return tailleFichier(fichiers->size(source));
        if (index.column() == 2 && fichiers->isDir(source))
            return QStringLiteral("Dossier");
        if (index.column() == 3)
            return dateFichier(fichiers->lastModified(source));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString tailleFichier(qint64 octets)
{
    return traduction::localeFrancaise().formattedDataSize(octets, 1, QLocale::DataSizeTraditionalFormat);
}

QString dateFichier(const QDateTime &moment)
{
    return traduction::localeFrancaise().toString(moment, QLocale::ShortFormat);
}

Bureau &bureau()
{
    static Bureau propre;
    return installe() ? *installe() : propre;
}

void definirBureau(std::unique_ptr<Bureau> b)
{
    installe() = std::move(b);
}

void ecrireFichier(const QString &chemin, const QByteArray &octets)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
        throw Erreur(QStringLiteral("le fichier « %1 » n'a pas pu être enregistré.").arg(QFileInfo(chemin).fileName()));
}

QCoro::Task<bool> Bureau::imprimer(QWidget *parent, QString nom, QSizeF page, int pages, Peintre peindre)
{
    const impression::Fonctions &f = impression::fonctions();
    const std::unique_ptr<void, void (*)(void *)> imprimante(f.creerImprimante(nom, page), f.detruireImprimante);
    QPointer<QDialog> d = f.dialogue(imprimante.get(), parent);
    auto attente = attendre(d);
    const int r = co_await std::move(attente);
    if (d)
        d->deleteLater();
    if (r != QDialog::Accepted)
        co_return false;
    const QString refus = f.imprimer(imprimante.get(), page, pages, peindre);
    if (!refus.isEmpty())
        throw Erreur(refus);
    co_return true;
}

QString dossierEnregistrement(const QString &dernier, const QString &documents, const QString &maison)
{
    return dossierExistant({dernier, documents}, maison);
}

QString dossierExistant(const QStringList &candidats, const QString &maison)
{
    for (const QString &d : candidats)
        if (!d.isEmpty() && QFileInfo(d).isDir())
            return d;
    return maison;
}

QString dossierOuverture()
{
    return dossierExistant({QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        QDir::homePath());
}

QFileDialog *dialogueFichier(
    QWidget *parent, const QString &titre, const QString &filtre, const QString &dossier, bool enregistrer)
{
    auto *d = new QFileDialog(parent, titre, QString(), filtre);
#ifndef Q_OS_WIN
    // A desktop's own dialog (GTK, KDE) would speak the desktop's language,
    // and none can be driven without a window system. Windows' own speaks
    // the system's, and is the one its users know.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setProxyModel(new ListeFichiersFrancaise(d));
    // The list in detail: its size, type and date as wide as their texts,
    // the name taking the rest of the width.
    if (auto *liste = d->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *h = liste->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < h->count(); ++c)
            h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
#endif
    d->setAcceptMode(enregistrer ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(enregistrer ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setDirectory(dossier);
    return d;
}

namespace {
const QString kDernierDossier = QStringLiteral("dernier_dossier_enregistrement");

QCoro::Task<QString> enregistrerDans(QPointer<QFileDialog> d)
{
    auto choix = cheminDe(d);
    const QString chemin = co_await std::move(choix);
    if (!chemin.isEmpty())
        Preferences::instance().ecrireTexte(kDernierDossier, QFileInfo(chemin).absolutePath());
    co_return chemin;
}
} // namespace

QCoro::Task<QString> Bureau::cheminEnregistrement(QWidget *parent, QString nom, QString filtre)
{
    const QString dossier = dossierEnregistrement(Preferences::instance().texte(kDernierDossier).value_or(QString()),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    QPointer<QFileDialog> d = dialogueFichier(parent, QStringLiteral("Enregistrer"), filtre, dossier, true);
    d->setObjectName(QStringLiteral("dialogueEnregistrement"));
    d->setDefaultSuffix(QFileInfo(nom).suffix());
    d->selectFile(QDir(dossier).filePath(nom));
    return enregistrerDans(d);
}

QCoro::Task<QString> Bureau::cheminOuverture(QWidget *parent, QString titre, QString filtre)
{
    QPointer<QFileDialog> d = dialogueFichier(parent, titre, filtre, dossierOuverture(), false);
    d->setObjectName(QStringLiteral("dialogueOuverture"));
    return cheminDe(d);
}

bool Bureau::ouvrir(const QUrl &lien)
{
    return QDesktopServices::openUrl(lien);
}

void Bureau::copier(const QString &texte)
{
    QClipboard *pp = QGuiApplication::clipboard();
    if (!pp)
        throw Erreur(QStringLiteral("le presse-papiers n'est pas disponible."));
    pp->setText(texte);
    if (pp->text() != texte)
        throw Erreur(QStringLiteral("le presse-papiers n'a pas pris le texte."));
}

} // namespace ui

#pragma once
// A third-party library that only some actions need (workbooks, ZIP archives,
// QR codes), loaded the first time one of them runs instead of by the system
// loader at start: the program comes up without mapping and relocating it
// and its own dependencies. The library's header still gives the types and
// constants; its functions are reached through the pointers fonction() gives.

#include <QCoreApplication>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class BibliothequeDifferee
{
public:
    // noms: the names QLibrary tries in turn, without prefix and suffix
    // ("zip", then "libzip" as some Windows builds call it); version: the
    // major version of its Unix file name (libzip.so.4). quoi: what the
    // library does for the user, for the sentence of a failed load.
    BibliothequeDifferee(QStringList noms, int version, QString quoi);
    BibliothequeDifferee(const BibliothequeDifferee &) = delete;
    BibliothequeDifferee &operator=(const BibliothequeDifferee &) = delete;

    // The function named nom, loading the library on the first call (from
    // any thread). Throws Erreur with a French sentence when the library
    // cannot be loaded or lacks the function.
    template<typename F> F fonction(const char *nom) { return reinterpret_cast<F>(adresse(nom)); }

    // Whether the library could be loaded (loads it when not yet tried).
    bool disponible();

private:
    QFunctionPointer adresse(const char *nom);
    void charger();

    const QStringList m_noms;
    const int m_version;
    const QString m_quoi;
    std::once_flag m_essai;
    QLibrary m_bibliotheque;
    QString m_echec; // why the load failed, empty when loaded
};

// The library's function of that name with the type its header declares.
#define NUVRA_FONCTION(bibliotheque, nom) ((bibliotheque).fonction<decltype(&::nom)>(#nom))

// One of the program's own modules (a <name>_module.cpp built as a library
// of that name beside the program), whose one entry point, of the same
// name, gives its table of functions. A program that links the module's
// source instead (the tests) declares that table with lier().
template<typename Fonctions> class ModuleProgramme
{
public:
    // nom: the module's file name without suffix, and its entry point's;
    // quoi: what it does, for the sentence of a failed load.
    ModuleProgramme(const char *nom, QString quoi) : m_nom(nom), m_quoi(std::move(quoi)) {}

    void lier(const Fonctions *f) { m_lie.store(f); }

    // The table, loading the module beside the program the first time;
    // throws Erreur with a French sentence when it is missing.
    const Fonctions &fonctions()
    {
        if (const Fonctions *f = m_lie.load())
            return *f;
        std::lock_guard garde(m_verrou);
        if (!m_module)
            m_module = std::make_unique<BibliothequeDifferee>(
                QStringList{QCoreApplication::applicationDirPath() + u'/' + QLatin1String(m_nom)}, -1, m_quoi);
        const Fonctions *f = m_module->fonction<const Fonctions *(*)()>(m_nom)();
        m_lie.store(f);
        return *f;
    }

private:
    const char *m_nom;
    const QString m_quoi;
    std::atomic<const Fonctions *> m_lie{nullptr};
    std::mutex m_verrou;
    std::unique_ptr<BibliothequeDifferee> m_module;
};

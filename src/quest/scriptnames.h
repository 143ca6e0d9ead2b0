#pragma once

#include "definition.h"

#include <QHash>
#include <QString>

// The variable names a script binds for its entries. A name EntryVariable gives that Python 2
// accepts is kept as it is, so scripts that load keep their bytes. Any other is cleaned: each
// character other than an ASCII letter, a digit or "_" becomes "_", and a name that would be
// empty, start with a digit or be a keyword gets a leading "_". A cleaned name that another id
// holds already gets "_" and its own id appended (and more "_" while still taken), so two
// entries never share a variable because of the cleaning.
class ScriptVariables {
public:
    explicit ScriptVariables(const TQuestDefinition& quest);
    QString of(const QString& entry) const;

private:
    void claimCleaned(const QString& entry);
    QHash<QString, QString> m_holder;  // name -> folded id of the entry that holds it
    QHash<QString, QString> m_cleaned; // raw name + "\n" + folded id -> its cleaned name
};

bool IsPythonIdentifier(const QString& name);
bool IsPythonKeyword(const QString& word);

// Every character but ASCII letters, digits and "_" as "_", with a leading "_" where needed.
QString CleanedIdentifier(const QString& name);

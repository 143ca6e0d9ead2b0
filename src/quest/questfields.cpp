/*
 * Looks up an area's text field in kQuestFields, passing over the flags.
 */
#include "quest/questfields.h"

const QuestField* questTextField(QuestArea area)
{
    for (const QuestField& field : kQuestFields) {
        if (field.text && field.area == area)
            return &field;
    }
    return nullptr;
}

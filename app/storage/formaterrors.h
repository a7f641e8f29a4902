// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

// A file that cannot be read as its kind at all (an A-scan too short for its header).
class FormatError : public AppError
{
public:
    using AppError::AppError;
    QString name() const override;
};

// An index outside the file's records.
class RangeError : public AppError
{
public:
    using AppError::AppError;
    QString name() const override;
};

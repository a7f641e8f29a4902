// SPDX-License-Identifier: MIT
#pragma once

#include "apperror.h"

// A host command's failure, carrying the command's exact error text.
class HostError : public AppError
{
public:
    using AppError::AppError;
    QString name() const override;
};

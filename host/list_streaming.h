// The one streaming form of a string list, narrow (TStrings) or wide (TpxWideStrings): a list
// property of strings. Reading clears the list first and holds its change events back until the
// last string is in; objects are never streamed.
#pragma once

#include <string>
#include <type_traits>

#include "host/component.h"
#include "host/scoped.h"
#include "host/streaming.h"

template <class L>
void DefineStringListProperty(TFiler* Filer, const std::string& Name, L* List, bool HasData) {
  constexpr bool Wide = std::is_same_v<std::decay_t<decltype(List->Get(0))>, std::u16string>;
  Filer->DefineProperty(
      Name,
      [List](TReader& R) {
        R.ReadListBegin();
        WithUpdate(*List, [&] {
          List->Clear();
          while (!R.EndOfList()) {
            if constexpr (Wide)
              List->Add(R.ReadWideString());
            else
              List->Add(R.ReadString());
          }
        });
        R.ReadListEnd();
      },
      [List](TWriter& W) {
        W.WriteListBegin();
        for (int I = 0, N = List->GetCount(); I < N; ++I) {
          if constexpr (Wide)
            W.WriteWideString(List->Get(I));
          else
            W.WriteString(List->Get(I));
        }
        W.WriteListEnd();
      },
      HasData);
}

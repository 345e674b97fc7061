// The one streaming form of a string list, narrow (TStrings) or wide (TpxWideStrings): a list
// property of strings. Reading replaces the list's strings in one update, after the last is read;
// objects are never streamed.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"
#include "host/streaming.h"

template <class L>
void DefineStringListProperty(TFiler* Filer, const std::string& Name, L* List, bool HasData) {
  using TString = std::decay_t<decltype(List->Get(0))>;
  constexpr bool Wide = std::is_same_v<TString, std::u16string>;
  Filer->DefineProperty(
      Name,
      [List](TReader& R) {
        // The list changes once its strings are all read and its level is closed: what the change
        // starts (a style read from its text) nests below the object that holds the list, as a
        // stream held in a property does, and a list that fails half-way stays as it was.
        std::vector<TString> Strings;
        R.ReadListBegin();
        while (!R.EndOfList()) {
          if constexpr (Wide)
            Strings.push_back(R.ReadWideString());
          else
            Strings.push_back(R.ReadString());
        }
        R.ReadListEnd();
        WithUpdate(*List, [&] {
          List->Clear();
          for (const TString& S : Strings) List->Add(S);
        });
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

// The host interface of every 2D object tree: a scene window or a 3D object layer implements it.
#pragma once

#include <string>

#include "engine2d/conversions.h"
#include "host/component.h"

class TpxObject;
class TpxVisualObject;
class TpxCanvas;
class TpxResources;

// Not reference counted: a host lives as long as its component.
class IpnScene {
 public:
  virtual ~IpnScene() = default;
  virtual void AddObject(TpxObject* AObject) = 0;
  virtual void RemoveObject(TpxObject* AObject) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void EndUpdateNoDraw() = 0;
  virtual bool StartWindowDrag() = 0;
  virtual bool StartWindowResize() = 0;
  virtual void AddUpdateRect(const TpxRect& R) = 0;
  virtual void InsertObject(const std::string& ClassName) = 0;
  virtual bool GetDisableUpdate() = 0;
  virtual void SetDisableUpdate(bool Value) = 0;
  virtual bool GetDesignTime() = 0;
  virtual TpxCanvas* GetCanvas() = 0;
  virtual TpxObject* GetRoot() = 0;
  virtual TComponent* GetOwner() = 0;
  virtual TComponent* GetComponent() = 0;
  virtual TpxResources* GetStyle() = 0;
  virtual bool GetTransparency() = 0;
  virtual void UpdateResource() = 0;
  virtual void Notification(TComponent* AComponent, TOperation Operation) = 0;
  virtual TpxVisualObject* GetSelected() = 0;
  virtual TpxVisualObject* GetDesignPlaceObject() = 0;
  virtual int GetUpdateRectsCount() = 0;
  virtual TpxRect GetUpdateRect(int Index) = 0;
  virtual void SetCaptured(TpxVisualObject* Value) = 0;
  virtual TpxVisualObject* GetCaptured() = 0;
  virtual void SetFocused(TpxVisualObject* Value) = 0;
  virtual TpxVisualObject* GetFocused() = 0;
  virtual void DesignDblClick(TpxObject* AObject) = 0;
  virtual TpxPoint GetMousePos() = 0;
  virtual TPoint ClientToScreen(const TPoint& P) = 0;
  virtual void BeginAutoDrag(TpxObject* AObject) = 0;
  virtual void SetSelected(TpxObject* AObject) = 0;
};

// Marks an object whose press lets the scene resize its host window.
class IpnSizeGrip {
 public:
  virtual ~IpnSizeGrip() = default;
};

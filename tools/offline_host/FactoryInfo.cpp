/*
 * Opens a bundle's shared library with dlopen, looks up the module's entry points by name and
 * copies the factory's texts and class list into plain strings. The order is entry, factory,
 * release, exit, dlclose; the copies outlive the library handle.
 */
#include "FactoryInfo.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace offline_host
{
namespace
{
    // Keeps the codes 32 to 126 and writes a dot for others: 'A' is 65, 65 - 32 = 33 lies below 95
    // and stays, while a newline, 10, gives -22 and becomes a dot.
    juce::String printable (const char* bytes, int size)
    {
        juce::String text;
        for (int i = 0; i < size; ++i)
            text += juce::isPositiveAndBelow ((int) (unsigned char) bytes[i] - 32, 95)
                ? juce::String::charToString (bytes[i])
                : ".";
        return text;
    }
} // namespace

juce::File moduleBinary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

bool readFactoryInfo (const juce::File& bundle, FactoryInfo& info, juce::String& error)
{
    const auto binary = moduleBinary (bundle);
    void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = "cannot open " + binary.getFullPathName();
        return false;
    }

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();

    auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

    // ModuleEntry may be absent, but one that is there has to succeed before the factory is asked
    // for.
    bool ok = getFactory != nullptr && (entry == nullptr || entry (handle));

    if (ok)
    {
        if (auto* factory = getFactory())
        {
            Steinberg::PFactoryInfo factoryInfo;
            factory->getFactoryInfo (&factoryInfo);
            info.vendor = factoryInfo.vendor;
            info.url = factoryInfo.url;
            info.email = factoryInfo.email;

            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo classInfo;
                if (factory->getClassInfo (i, &classInfo) != Steinberg::kResultOk)
                    continue;

                FactoryInfo::ClassInfo entryInfo;
                entryInfo.category = classInfo.category;
                entryInfo.name = classInfo.name;
                entryInfo.classId = juce::String::toHexString (classInfo.cid, (int) sizeof (classInfo.cid), 0);
                // A class ID has 16 bytes, so offset 8 starts its second half.
                entryInfo.fourCharTail = printable (classInfo.cid + 8, 8);
                info.classes.push_back (entryInfo);
            }

            // The factory's code lives in the library, so its reference is given back before
            // ModuleExit and dlclose.
            factory->release();
        }
        else
        {
            ok = false;
        }

        if (exit != nullptr && entry != nullptr)
            exit();
    }

    if (! ok)
        error = "the module gives no factory";

    dlclose (handle);
    return ok;
}
} // namespace offline_host
